/*
 * Turns match results into the rows of a history card, or into one line of text when there are
 * none. Build stacks the rows downward from a given height, in the order the results come, and
 * fills each with four columns, two of them worded by StateText and DateText. Nothing is kept
 * between calls: the returned object holds the whole list, so a caller can replace it as one.
 */
#include "scenes/MatchHistoryList.h"

#include <cstdio>
#include <ctime>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "scenes/Sprites.h"
#include "scenes/UiFactory.h"
#include "scenes/Widgets.h"

namespace tess {

std::string MatchHistoryList::StateText(MatchResult::State state) {
    switch (state) {
        case MatchResult::State::Ranked:
            return "ranked";
        case MatchResult::State::AwaitingVerdict:
            return "checking";
        case MatchResult::State::Flagged:
            return "flagged";
        case MatchResult::State::Abandoned:
            return "abandoned";
    }
    // Reached only for a value outside the four states; the cell then stays blank.
    return "";
}

std::string MatchHistoryList::DateText(const std::string& isoUtc) {
    std::tm utc{};
    char t = 0;
    // All seven numbers and letters must be read, with a T after the day. Text after the seconds
    // is ignored, and the time is taken as UTC.
    if (std::sscanf(isoUtc.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &t,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec) != 7 ||
        t != 'T')
        return "";
    // std::tm counts years from 1900 and months from 0: January 2027 is stored as 127 and 0.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    // The day can shift: 23:30 UTC on 3 January is already the 4th in a zone one hour ahead.
    const std::time_t when = timegm(&utc);
    std::tm local{};
    if (when == static_cast<std::time_t>(-1) || !localtime_r(&when, &local)) return "";
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (local.tm_mon < 0 || local.tm_mon > 11) return "";
    return std::to_string(local.tm_mday) + " " + Months[local.tm_mon] + " " +
           std::to_string(local.tm_year + 1900);
}

GameObject* MatchHistoryList::Build(GameObject* parent, const std::vector<MatchResult>& results, float top,
                                    bool markNewest) {
    GameObject* list = ui::Fill(parent, "History");
    if (results.empty()) {
        widgets::Label(list, "NoResults", {0.5f, 1}, {760, 70}, {0, top}, "No matches yet", 44, style::Muted);
        return list;
    }
    // Columns across the 700-pixel row: number, day, state, score (right-aligned so digits line up).
    constexpr float RowHeight = 66, Left = -350;
    float y = top;
    int n = 0;
    for (const MatchResult& r : results) {
        if (n == MaxRows) break;
        const bool current = markNewest && n == 0;
        ++n;
        const Color ink = current ? style::Accent : style::Ink;
        GameObject* row = ui::Rect(list, "Result", {0.5f, 1}, {700, RowHeight - 6}, {0, y}, {0.5f, 0.5f});
        if (current) {
            Image* mark = ui::AddImage(row, Sprites::Get(ArtId::Pill), style::Slate);
            mark->type = Image::Type::Sliced;
            mark->raycastTarget = false;
        }
        // The column's left edge comes in as "from", but the label is placed by its middle, hence
        // the half width. The score starts at 150, is 200 wide and is centred at 250, so it ends
        // at the row's right edge, 350.
        auto column = [&](const char* name, float from, float width, const std::string& text, int size,
                          Color color, TextAnchor alignment) {
            Text* label = widgets::Label(row, name, {0.5f, 0.5f}, {width, RowHeight}, {from + width / 2, 0},
                                         text, size, color);
            label->alignment = alignment;
            return label;
        };
        column("Match", Left + 5, 95, "#" + std::to_string(r.id), 42, ink, TextAnchor::MiddleLeft);
        column("Date", Left + 105, 185, DateText(r.startedAt), 30, style::Muted, TextAnchor::MiddleLeft);
        // Flagged and abandoned matches get the warm colour; one still being checked looks like a
        // ranked one.
        const bool counts =
            r.state == MatchResult::State::Ranked || r.state == MatchResult::State::AwaitingVerdict;
        column("State", Left + 295, 205, StateText(r.state), 30, counts ? style::Muted : style::Warm,
               TextAnchor::MiddleLeft);
        column("Score", Left + 500, 200, NumberFormat::N0(r.finalScore), 44, ink, TextAnchor::MiddleRight)
            ->fontStyle = FontStyle::Bold;
        y -= RowHeight;
    }
    return list;
}

}  // namespace tess
