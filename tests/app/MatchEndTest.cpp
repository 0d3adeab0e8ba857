#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"

namespace tess::test {
namespace {

class MatchEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        Data::ResetForTests();
        GameParam::ResetForTests();
    }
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

TEST_F(MatchEndTest, ACloggedBoardWithoutTrashOrShuffleEndsWithNoMovesLeft) {
    auto rules = dir.Path() / "rules.json";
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
            ended = true;
            break;
        }
        if (auto move = FirstFit(state))
            c.DragPiece(move->first, move->second);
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

TEST_F(MatchEndTest, AnAutoplayedMatchReplaysToTheSameTrace) {
    Options o;
    o.headless = o.autoplay = o.dev = true;
    o.seed = 7;
    o.dataDir = dir.Path().string();
    o.trace = (dir.Path() / "played.jsonl").string();
    o.record = (dir.Path() / "input.jsonl").string();
    {
        Game game(o);
        ASSERT_EQ(game.Run(), 0);
        EXPECT_EQ(game.GetEngine().ActiveSceneName(), "Home");
    }
    Data::ResetForTests();
    GameParam::ResetForTests();
    Options r;
    r.headless = true;
    r.replay = o.record;
    r.trace = (dir.Path() / "replayed.jsonl").string();
    {
        Game game(r);
        ASSERT_EQ(game.Run(), 0);
    }
    std::string played = ReadAll(*o.trace), replayed = ReadAll(*r.trace);
    EXPECT_NE(played.find("\"type\":\"placement\""), std::string::npos);
    EXPECT_NE(played.find("\"type\":\"gameover\""), std::string::npos);
    EXPECT_NE(played.find("\"type\":\"submit\""), std::string::npos);
    EXPECT_EQ(played, replayed);
}

}  // namespace
}  // namespace tess::test
