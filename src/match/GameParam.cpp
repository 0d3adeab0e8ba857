/*
 * Turns a table of text values into the seven integer rules of a match and keeps them for the
 * whole process. InitWith rewrites all seven on each call, so a key missing from the new table
 * returns to its default instead of keeping the earlier value. Reads go through State(), which
 * first applies a built-in start-up table if nothing has been initialised. ValueFor applies the
 * same rules to a table without storing or logging anything.
 */
#include "match/GameParam.h"

#include <charconv>
#include <limits>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace {

struct Fields {
    int duration = GameParam::DefaultDuration;
    int trashes = GameParam::DefaultTrashes;
    int shuffles = GameParam::DefaultShuffles;
    int bombs = GameParam::DefaultBombs;
    int scoreSelectedDotValue = GameParam::DefaultScoreSelectedDot;
    int scoreSelectedDotBonusValue = GameParam::DefaultScoreSelectedDotBonus;
    int scoreAdditionalDotValue = GameParam::DefaultScoreAdditionalDot;
};

// Gives the fields without the start-up check. The Init functions write through it, while the
// public getters use State().
Fields& Raw() {
    static Fields fields;
    return fields;
}

bool& Initialised() {
    static bool initialised = false;
    return initialised;
}

// The start-up table runs through InitWith like a match's, so its entry is logged once.
void RunStaticInit() {
    // Set before InitWith, which tests this flag itself; the other way round the two would call
    // each other without end.
    Initialised() = true;
    GameParam::InitWith({{std::string(GameParam::DurationKey), "120"}});
}

Fields& State() {
    if (!Initialised()) RunStaticInit();
    return Raw();
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A signed decimal integer with optional surrounding white space; nothing else (no fraction, no
// thousands separators, no overflow).
std::optional<int> ParseInt(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a leading plus.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Demands a digit straight after the sign. Without this, from_chars would accept a second
    // minus, and "+-5" would pass as -5.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    long long magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The whole text must be used up: "12.5" stops at the point and is rejected, as is a number
    // too large for long long.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Negating cannot overflow, since the magnitude is not negative. The wider type also lets
    // "-2147483648" through, whose magnitude alone does not fit a 32-bit int.
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

void GameParam::InitWith(const Table& table) {
    // Runs the start-up table first if it has not run yet, so its log entry comes before this
    // table's; its values are then overwritten below.
    if (!Initialised()) RunStaticInit();
    for (const auto& [key, value] : table) Log::Info("!KK " + key + " " + value);
    InitDuration(table);
    InitTrashes(table);
    InitShuffles(table);
    InitBombs(table);
    InitScores(table);
}

void GameParam::InitDuration(const Table& table) {
    Raw().duration = GetValueOrDefault(table, DurationKey, DefaultDuration);
}
void GameParam::InitTrashes(const Table& table) {
    Raw().trashes = GetValueOrDefault(table, TrashesKey, DefaultTrashes);
}
void GameParam::InitShuffles(const Table& table) {
    Raw().shuffles = GetValueOrDefault(table, ShufflesKey, DefaultShuffles);
}
void GameParam::InitBombs(const Table& table) {
    Raw().bombs = GetValueOrDefault(table, BombsKey, DefaultBombs);
}

void GameParam::InitScores(const Table& table) {
    Raw().scoreSelectedDotValue = GetValueOrDefault(table, ScoreSelectedDotKey, DefaultScoreSelectedDot);
    Raw().scoreSelectedDotBonusValue =
        GetValueOrDefault(table, ScoreSelectedDotBonusKey, DefaultScoreSelectedDotBonus);
    Raw().scoreAdditionalDotValue =
        GetValueOrDefault(table, ScoreAdditionalDotKey, DefaultScoreAdditionalDot);
}

int GameParam::GetValueOrDefault(const Table& table, std::string_view key, int def) {
    return Resolve(table, key, def, true);
}

// A missing key gives the default silently, while an unusable value gives it with an error if
// report is set. For the bombs, " 3 " gives 3, "0" gives 0 and "-2" the default; for the duration
// "0" gives the default too.
int GameParam::Resolve(const Table& table, std::string_view key, int def, bool report) {
    auto it = table.find(std::string(key));
    if (it == table.end()) return def;
    const std::optional<int> value = ParseInt(it->second);
    // A negative allowance would show as a negative badge, a countdown under a second would end the
    // match at its first drop: like a typo, such a value plays with the default.
    const int minimum = key == DurationKey ? 1 : 0;
    if (value && *value >= minimum) return *value;
    if (report) {
        // A parsed value that gets here can only have failed the minimum; an empty one failed to
        // parse.
        const std::string why =
            value ? "which is below " + std::to_string(minimum) : "which is not a whole number";
        Log::Error("Match rule '" + it->first + "' has the value '" + it->second + "', " + why + "; using " +
                   std::to_string(def));
    }
    return def;
}

// Tells what a table would give for one rule, leaving the rules in force untouched. A key that is
// not in this list gives 0, so a new rule needs an entry here as well as its Init step.
int GameParam::ValueFor(const Table& table, std::string_view key) {
    const std::pair<std::string_view, int> defaults[] = {
        {DurationKey, DefaultDuration},
        {TrashesKey, DefaultTrashes},
        {ShufflesKey, DefaultShuffles},
        {BombsKey, DefaultBombs},
        {ScoreSelectedDotKey, DefaultScoreSelectedDot},
        {ScoreSelectedDotBonusKey, DefaultScoreSelectedDotBonus},
        {ScoreAdditionalDotKey, DefaultScoreAdditionalDot},
    };
    for (const auto& [name, def] : defaults)
        if (name == key) return Resolve(table, key, def, false);
    return 0;
}

int GameParam::Duration() {
    return State().duration;
}
int GameParam::Trashes() {
    return State().trashes;
}
int GameParam::Shuffles() {
    return State().shuffles;
}
int GameParam::Bombs() {
    return State().bombs;
}
int GameParam::ScoreSelectedDotValue() {
    return State().scoreSelectedDotValue;
}
int GameParam::ScoreSelectedDotBonusValue() {
    return State().scoreSelectedDotBonusValue;
}
int GameParam::ScoreAdditionalDotValue() {
    return State().scoreAdditionalDotValue;
}

void GameParam::ResetProcessState() {
    Raw() = Fields{};
    // Leaves the initialised flag set, so the next getter does not run the start-up table again;
    // its log entry is written here instead.
    RunStaticInit();
}

namespace {
// Tests start every case from the state of a fresh process.
[[maybe_unused]] const bool resetsWithTests = ServiceContext::OnReset(&GameParam::ResetProcessState);
}  // namespace

}  // namespace tess
