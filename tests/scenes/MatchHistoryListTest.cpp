/*
 * Draws the local tournament's lobby from hand-made LobbyModel values and compares the texts found
 * in the scene. LocalPlatformView turns a model into objects, a Step lets the frame run, and Rows
 * gathers the history back out of the object tree by name. Dates depend on the process's time
 * zone, so the fixture pins TZ and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/sdk/Clock.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/ui/Text.h"
#include "scenes/LocalPlatformView.h"
#include "scenes/MatchHistoryList.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// The local tournament's history as the lobby draws it, one row per match.
class MatchHistoryListTest : public EngineFixture {
protected:
    void SetUp() override {
        // The day is the player's own: pinned to UTC here so that the test reads the same everywhere.
        const char* tz = std::getenv("TZ");
        // Copied into a string because the pointer from getenv may not survive the setenv below.
        // An empty optional means TZ was unset, which is not the same as set to an empty text.
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again; changing the variable alone need not reach its local
        // time conversions.
        tzset();
    }
    void TearDown() override {
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Each row's texts, left to right: number, day, state, score.
    std::vector<std::vector<std::string>> Rows() const {
        std::vector<std::vector<std::string>> rows;
        for (Text* text : engine.FindObjectsOfType<Text>()) {
            GameObject* row = text->gameObject().Parent();
            // A row holds several texts, so its Match cell stands for it and the row is gathered
            // once. Rows keep the order in which the engine yields those texts, and the expected
            // lists depend on it.
            if (!row || row->name != "Result" || text->gameObject().name != "Match") continue;
            std::vector<std::string> cells;
            for (const char* column : {"Match", "Date", "State", "Score"}) {
                GameObject* cell = row->FindChild(column);
                cells.push_back(cell && cell->GetComponent<Text>() ? cell->GetComponent<Text>()->text
                                                                   : "<none>");
            }
            rows.push_back(cells);
        }
        return rows;
    }
    static MatchResult Result(int64_t id, int score, MatchResult::State state, int day) {
        MatchResult r;
        r.id = id;
        r.finalScore = score;
        r.state = state;
        r.flagged = state == MatchResult::State::Flagged || state == MatchResult::State::Abandoned;
        // 23:30 UTC is half an hour before midnight: read in a zone one hour ahead, 3 January
        // would show as the 4th, so a wrong zone is noticed.
        r.startedAt = Clock::IsoUtc(Clock::FromUtc(2027, 1, day, 23, 30));
        return r;
    }

    std::optional<std::string> savedTz_;
    LocalTournamentPlatform platform{LocalTournamentOptions{}};
};

TEST_F(MatchHistoryListTest, EachRowShowsTheMatchsDayAndState) {
    using State = MatchResult::State;
    LobbyModel model;
    // Newest first, with two matches on the same day and one score above a thousand to show the
    // grouping comma.
    model.recentResults = {Result(4, 30, State::AwaitingVerdict, 3), Result(3, 180, State::Abandoned, 2),
                           Result(2, 1250, State::Flagged, 2), Result(1, 90, State::Ranked, 1)};
    LocalPlatformView view(engine, platform);
    view.ShowLobby(model);
    Step();
    const std::vector<std::vector<std::string>> expected = {{"#4", "3 Jan 2027", "checking", "30"},
                                                            {"#3", "2 Jan 2027", "abandoned", "180"},
                                                            {"#2", "2 Jan 2027", "flagged", "1,250"},
                                                            {"#1", "1 Jan 2027", "ranked", "90"}};
    EXPECT_EQ(Rows(), expected);

    // A verdict comes while the lobby is up: the rows follow it.
    model.recentResults[0].state = State::Ranked;
    model.bestScore = 90;
    view.UpdateLobby(model);
    Step();
    // Stops the test here if rows are missing, since the next line indexes into the list.
    ASSERT_EQ(Rows().size(), 4u);
    EXPECT_EQ(Rows()[0][2], "ranked");
    GameObject* best = engine.Find("Best");
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->GetComponent<Text>()->text, "Best  90");
}

TEST_F(MatchHistoryListTest, ADayIsReadFromTheStoredTimeOrLeftOut) {
    // Times with and without milliseconds both give a day; a text that is no time gives an empty
    // string, not an error or a made-up date.
    const std::pair<std::string, std::string> cases[] = {
        {"2024-05-01T12:34:56.789Z", "1 May 2024"},
        {"2024-12-31T23:59:59Z", "31 Dec 2024"},
        {"t0", ""},
        {"", ""},
    };
    for (const auto& [iso, day] : cases) EXPECT_EQ(MatchHistoryList::DateText(iso), day) << iso;
}

TEST_F(MatchHistoryListTest, TheLobbySaysWhyNoMatchStarted) {
    LocalPlatformView view(engine, platform);
    view.ShowLobby(LobbyModel{});
    Step();
    // An empty notice creates no object at all, so its absence is what is checked before the same
    // view is given a refusal.
    EXPECT_EQ(engine.Find("Notice"), nullptr);
    LobbyModel refused;
    refused.notice = "Matches cannot be recorded now (database or disk is full)";
    view.ShowLobby(refused);
    Step();
    GameObject* notice = engine.Find("Notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetComponent<Text>()->text, refused.notice);
}

}  // namespace
}  // namespace tess::test
