/*
 * Runs matches to two different endings and checks that a recorded match replays to an identical
 * trace. The first test lets the clock run out; the second uses CloggingFit to fill the board
 * until no piece fits. PlayAndReplay serves the rest: it has the bot play while input and trace
 * are written, resets the shared services, replays the input log in a new Game and hands back both
 * traces for a string comparison.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <utility>
#include <sstream>

#include "GameClient.h"
#include "app/RunLoop.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/EventSystem.h"

namespace tess::test {
namespace {

class MatchEndTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    TempDir dir;
};

TEST_F(MatchEndTest, TheCountdownEndsAMatchWithNoTimeLeft) {
    GameClient c(dir.Path(), true);
    c.Seconds(1.2);
    c.Click("play");
    c.Step(2);
    ASSERT_EQ(c.Scene(), "GamePlay");
    c.CloseTutorialAndWaitForTheTray();
    auto state = c.State();
    // Still the full 120 after the wait for the tray, so the waiting cost no match time.
    EXPECT_EQ(state["timeLeft"], 120);
    ASSERT_EQ(state["tray"].size(), 3u);
    auto move = FirstFit(state);
    ASSERT_TRUE(move);
    c.DragPiece(move->first, move->second);
    c.Seconds(0.5);
    EXPECT_TRUE(c.State()["gameStarted"]);
    EXPECT_GT(c.State()["score"].get<int>(), 0);
    c.Seconds(120);
    state = c.State();
    EXPECT_EQ(state["timeLeft"], 0);
    EXPECT_EQ(state["message"], "No Time Left");
    c.Seconds(3.1);
    EXPECT_EQ(c.Scene(), "GameOver");
}

// A move that completes no line when there is one, so that the board fills up: the first fit in board
// order that leaves every column and diagonal with a free cell, else the first fit.
std::optional<std::pair<Vec2, Vec2>> CloggingFit(const nlohmann::json& state) {
    // Keyed by column and row, true while the cell is free. Disabled cells are left out, so a
    // lookup miss means a tile would land off the playable board.
    std::map<std::pair<int, int>, bool> free;
    std::map<std::pair<int, int>, Vec2> at;
    for (const auto& j : state["cells"]) {
        if (j["disabled"].get<bool>()) continue;
        free[{j["c"], j["r"]}] = !j["busy"].get<bool>();
        at[{j["c"], j["r"]}] = {j["x"].get<float>(), j["y"].get<float>()};
    }
    const auto lines = BoardLines();
    std::optional<std::pair<Vec2, Vec2>> first;
    for (const auto& piece : state["tray"]) {
        const Vec2 origin(piece["x"].get<float>(), piece["y"].get<float>());
        for (const auto& j : state["cells"]) {
            const int c = j["c"], r = j["r"];
            std::vector<std::pair<int, int>> targets;
            for (const auto& tile : piece["tiles"]) {
                // Offsets depend on the parity of the anchor column: column 3 takes offset2,
                // column 4 takes offset1.
                const auto& o = (c & 1) ? tile["offset2"] : tile["offset1"];
                std::pair<int, int> t{c + o[0].get<int>(), r + o[1].get<int>()};
                if (!free.count(t) || !free[t]) break;
                targets.push_back(t);
            }
            // The loop above stops at the first tile that does not fit, which leaves fewer targets
            // than tiles.
            if (targets.size() != piece["tiles"].size()) continue;
            const std::pair move{origin, Vec2(j["x"].get<float>(), j["y"].get<float>())};
            if (!first) first = move;
            auto after = free;
            for (auto t : targets) after[t] = false;
            bool completes = false;
            for (const auto& line : lines) {
                // Cells of the line that are not on the playable board are skipped; any keeps a
                // line with none left from counting as full.
                bool full = true, any = false;
                for (auto cell : line)
                    if (after.count(cell)) {
                        any = true;
                        full = full && !after[cell];
                    }
                completes = completes || (any && full);
            }
            if (!completes) return move;
        }
    }
    return first;
}

TEST_F(MatchEndTest, ACloggedBoardWithoutTrashOrShuffleEndsWithNoMovesLeft) {
    auto rules = dir.Path() / "rules.json";
    // At most 150 rounds of 0.6 seconds wait 90 seconds, plus the drags, so 900 on the clock keep
    // time from ending the match first. Without trashes and shuffles nothing but a fitting piece
    // can carry it on.
    std::ofstream(rules) << R"({"time": 900, "trashes": 0, "shuffles": 0})";
    GameClient c(dir.Path(), false, 11, rules.string());
    c.Seconds(1.2);
    c.Click("play");
    c.Click("lobby_play");
    c.Step(2);
    ASSERT_EQ(c.Scene(), "GamePlay");
    c.CloseTutorialAndWaitForTheTray();
    EXPECT_EQ(c.State()["trashesLeft"], 0);
    bool ended = false;
    for (int i = 0; i < 150 && !ended; ++i) {
        auto state = c.State();
        if (state["message"] == "No Moves Left") {
            // FirstFit searches for a fitting move by itself, as a check on the game's own
            // verdict.
            EXPECT_FALSE(FirstFit(state).has_value()) << "ended with a move left";
            ended = true;
            break;
        }
        if (auto move = CloggingFit(state)) c.DragPiece(move->first, move->second);
        c.Seconds(0.6);
    }
    ASSERT_TRUE(ended) << c.State().dump();
    c.Seconds(2.2);
    EXPECT_EQ(c.Scene(), "GameOver");
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The bot plays a whole match (with the screen mapped by setUp's mapping, if any) while the run is
// recorded; the log is then replayed headless. Returns the played and the replayed trace.
std::pair<std::string, std::string> PlayAndReplay(const std::filesystem::path& dir,
                                                  std::optional<ScreenMapping> mapping = std::nullopt,
                                                  int64_t frames = -1) {
    Options o;
    o.headless = o.autoplay = o.dev = true;
    o.frames = frames;
    o.seed = 7;
    o.dataDir = dir.string();
    o.trace = (dir / "played.jsonl").string();
    o.record = (dir / "input.jsonl").string();
    {
        // The block destroys this Game before the services are reset and a second Game is made.
        Game game(o);
        // Set after the Game exists and before the run starts, so the bot's input passes through
        // it.
        if (mapping) EventSystem::Current()->input().SetScreenMapping(*mapping);
        EXPECT_EQ(RunLoop::Run(game), 0);
        if (frames < 0) {
            EXPECT_EQ(game.GetEngine().ActiveSceneName(), "Home");
        }
    }
    ServiceContext::ResetStatics();
    Options r;
    // No seed, mode or bot is given here: the replay has only the log to go by.
    r.headless = true;
    r.replay = o.record;
    r.trace = (dir / "replayed.jsonl").string();
    {
        Game game(r);
        EXPECT_EQ(RunLoop::Run(game), 0);
    }
    return {ReadAll(*o.trace), ReadAll(*r.trace)};
}

TEST_F(MatchEndTest, AnAutoplayedMatchReplaysToTheSameTrace) {
    auto [played, replayed] = PlayAndReplay(dir.Path());
    EXPECT_NE(played.find("\"type\":\"placement\""), std::string::npos);
    EXPECT_NE(played.find("\"type\":\"gameover\""), std::string::npos);
    EXPECT_NE(played.find("\"type\":\"submit\""), std::string::npos);
    EXPECT_EQ(played, replayed);
}

// A window or a browser page has its own pixel size; a log recorded there replays headless (in the
// reference frame) to the same game.
TEST_F(MatchEndTest, AMatchRecordedOnAScaledScreenReplaysHeadlessToTheSameTrace) {
    // The two functions undo each other: screen (103, 57) becomes ((103 - 3) * 2, (57 - 7) * 2) =
    // (200, 100), and (200, 100) goes back to (103, 57).
    ScreenMapping halfSize{[](Vec2 s) { return Vec2((s.x - 3.0f) * 2.0f, (s.y - 7.0f) * 2.0f); },
                           [](Vec2 r) { return Vec2(r.x * 0.5f + 3.0f, r.y * 0.5f + 7.0f); }};
    // The first placements are enough: every one is a drag whose drop cell depends on the mapping.
    auto [played, replayed] = PlayAndReplay(dir.Path(), halfSize, 1500);
    EXPECT_NE(played.find("\"type\":\"placement\""), std::string::npos);
    EXPECT_EQ(played, replayed);
}

}  // namespace
}  // namespace tess::test
