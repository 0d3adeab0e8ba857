// The timings of the way through a match, read frame by frame on the real game: Init's wait, the
// scene change frames, GameOver's pause and drain of the submit button, and Home's fade of the fader.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameOverManager.h"
#include "match/GameParam.h"
#include "match/PersistentManager.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

namespace tess::test {
namespace {

class FlowTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceContext::ResetStatics();
        client = std::make_unique<GameClient>(dir.Path(), true);
    }
    void TearDown() override {
        client.reset();
        Data::ResetProcessState();
    }

    Engine& GameEngine() { return client->game->GetEngine(); }
    int64_t Frame() { return GameEngine().FrameCount(); }
    CanvasGroup& Fader() { return *PersistentManager::Instance()->faderCanvasGroup; }
    void StepTo(int64_t frame) {
        ASSERT_GE(frame, Frame());
        client->Step(static_cast<int>(frame - Frame()));
    }
    // Frame of every scene load so far, in order.
    std::vector<std::pair<std::string, int64_t>> SceneLoads() const {
        std::vector<std::pair<std::string, int64_t>> loads;
        for (const auto& line : Trace::Captured()) {
            auto j = nlohmann::json::parse(line);
            if (j["type"] == "scene") loads.emplace_back(j["name"], j["frame"]);
        }
        return loads;
    }
    int64_t TraceFrame(const std::string& type) const {
        for (const auto& line : Trace::Captured()) {
            auto j = nlohmann::json::parse(line);
            if (j["type"] == type) return j["frame"];
        }
        return -1;
    }
    // Plays a development match from Home until GameOver has loaded; its frame.
    int64_t PlayToGameOver() {
        client->Seconds(1.2);
        client->Click("play");
        client->CloseTutorialAndWaitForTheTray();
        EXPECT_TRUE(client->PlaceAnyPiece());
        for (int guard = 0; GameEngine().ActiveSceneName() != "GameOver" && guard < 200 * 60; ++guard) client->Step(1);
        EXPECT_EQ(GameEngine().ActiveSceneName(), "GameOver");
        return SceneLoads().back().second;
    }

    TempFolder dir;
    std::unique_ptr<GameClient> client;
};

TEST_F(FlowTimingTest, InitWaitsOneSecondThenHomeAndGameOverSubmitsAtItsFrame) {
    client->Step(60);
    EXPECT_EQ(GameEngine().ActiveSceneName(), "Init");  // sixty frames are not yet a second past Init's start
    client->Step(1);
    const int64_t gameOver = PlayToGameOver();
    StepTo(gameOver + 520);
    auto loads = SceneLoads();
    ASSERT_EQ(loads.size(), 5u);
    // Init starts in frame 1 and waits one second: Home loads at the end of frame 61.
    EXPECT_EQ(loads[0], (std::pair<std::string, int64_t>{"Init", 0}));
    EXPECT_EQ(loads[1], (std::pair<std::string, int64_t>{"Home", 61}));
    EXPECT_EQ(loads[2].first, "GamePlay");
    EXPECT_EQ(loads[3].first, "GameOver");
    // GameOver starts a frame after its load, waits 1.5 s (90 frames) and drains for 7 s (420 frames, one
    // more for the float count to pass zero); the submission loads Home in the same frame.
    EXPECT_EQ(TraceFrame("submit"), gameOver + 511);
    EXPECT_EQ(loads[4], (std::pair<std::string, int64_t>{"Home", gameOver + 511}));
}

TEST_F(FlowTimingTest, SubmitButtonHoldsThenDrainsLinearly) {
    client->Step(61);
    const int64_t gameOver = PlayToGameOver();
    auto* manager = GameEngine().FindObjectOfType<GameOverManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->submitButtonView, nullptr);
    const Image& fill = *manager->submitButtonView;
    // Frames after GameOver's load and the fill the button shows then.
    const std::vector<std::pair<int, float>> expected = {
        {1, 1.0f},                 // Start; the wait begins
        {90, 1.0f},                // the last frame of the wait
        {91, 1.0f - 1.0f / 420},   // the first frame of the drain
        {300, 0.5f},               // 210 of 420 frames drained
        {509, 1.0f / 420},         // one frame's worth left
        {510, 0.0f},
    };
    for (const auto& [offset, value] : expected) {
        StepTo(gameOver + offset);
        EXPECT_NEAR(fill.fillAmount, value, 2e-5) << "frame GameOver+" << offset;
        EXPECT_EQ(GameEngine().ActiveSceneName(), "GameOver") << "frame GameOver+" << offset;
    }
}

TEST_F(FlowTimingTest, HomeFadesTheOpaqueFaderOutAfterAMatch) {
    client->Step(61);
    const int64_t gameOver = PlayToGameOver();
    const int64_t home = gameOver + 511;
    StepTo(home);
    ASSERT_EQ(GameEngine().ActiveSceneName(), "Home");
    // The submission made the fader opaque; Home fades it out at 2 per second from the next frame.
    const std::vector<std::pair<int, float>> expected = {
        {0, 1.0f}, {1, 1.0f - 1.0f / 30}, {15, 0.5f}, {29, 1.0f / 30}, {30, 0.0f}, {40, 0.0f},
    };
    for (const auto& [offset, value] : expected) {
        StepTo(home + offset);
        EXPECT_NEAR(Fader().alpha, value, 1e-5) << "frame Home+" << offset;
    }
    EXPECT_FALSE(Fader().blocksRaycasts);  // input reaches Home again
}

}  // namespace
}  // namespace tess::test
