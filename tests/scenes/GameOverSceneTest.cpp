/*
 * Sets up match state through the static calls of Data and GameOverManager, loads the results
 * scene and reads its labels back by object name. The scene takes no arguments: what it shows
 * comes from that process-wide state, so the state has to be in place before the load and cleared
 * between matches. The second test steps frames to follow the submit countdown until the scene
 * changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "match/Data.h"
#include "match/GameOverManager.h"
#include "match/GameParam.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Text.h"
#include "scenes/GameOverScene.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// The results screen as a player meets it: why the match ended, whether it is a new best, and that the
// submit button goes by itself.
class GameOverSceneTest : public EngineFixture {
protected:
    void SetUp() override {
        PreferencesStore::Install(nullptr);
        TournamentPlatform::Install(nullptr);
        ServiceContext::ResetStatics();
        GameOverManager::ResetProcessState();
        // Home builds nothing: it is just a place to leave the results for, and a name to
        // recognise afterwards.
        engine.Scenes().Register(1, "Home", [](Engine&) {});
        engine.Scenes().Register(3, "GameOver", &GameOverScene::Build);
    }
    void TearDown() override {
        GameOverManager::ResetProcessState();
        Data::ResetProcessState();
        PreferencesStore::Install(nullptr);
    }
    std::string TextOf(const char* name) {
        GameObject* go = engine.Find(name);
        Text* text = go ? go->GetComponent<Text>() : nullptr;
        return text ? text->text : "<none>";
    }
};

TEST_F(GameOverSceneTest, SaysWhyTheMatchEndedAndMarksANewBest) {
    struct Case {
        const char* story;
        std::function<void()> match;  // what happened before GameOver loaded
        const char* reason;
        bool newBest;
    } cases[] = {
        {"the clock ran out", [] { GameOverManager::NoteMatchStart(500); Data::AddScore(300); Data::SetTimeLeft(0);
                                   GameOverManager::NoteEndReason(GameOverManager::NoTimeLeft); },
         "No Time Left", false},
        {"no piece fitted", [] { GameOverManager::NoteMatchStart(500); Data::AddScore(900); Data::SetTimeLeft(40); },
         "No Moves Left", true},
        {"ended from the pause panel", [] { GameOverManager::NoteMatchStart(0); Data::AddScore(120); Data::SetTimeLeft(70);
                                            GameOverManager::NoteEndReason(GameOverManager::EndedByPlayer); },
         "You ended the match", true},
        {"equal to the best is not a new one", [] { GameOverManager::NoteMatchStart(300); Data::AddScore(300);
                                                    // 300 against a best of 300: the best has to be
                                                    // beaten, not met. No end reason is noted here, nor
                                                    // in the second case, so the expected words follow
                                                    // from the time left: 0 here, 40 there.
                                                    Data::SetTimeLeft(0); },
         "No Time Left", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        Data::ResetProcessState();
        GameOverManager::ResetProcessState();
        Data::Init();
        c.match();
        engine.LoadSceneNow(3);
        EXPECT_EQ(TextOf("EndReason"), c.reason);
        EXPECT_EQ(engine.Find("NewBest") != nullptr, c.newBest);
        engine.LoadSceneNow(1);
    }
}

TEST_F(GameOverSceneTest, TheSubmitButtonSaysItGoesByItselfAndCountsDown) {
    Data::Init();
    engine.LoadSceneNow(3);
    Step();
    EXPECT_EQ(TextOf("SubmitCountdown"), "Submits by itself in 7 s");
    Step(90);  // the 1.5 s wait
    Step(120);
    EXPECT_EQ(TextOf("SubmitCountdown"), "Submits by itself in 5 s");
    // 60 steps make a second. After the wait, 120 steps took 2 s off the 7; these 270 take 4.5 s
    // more, leaving about 0.5 s, which the label rounds up to 1. The last 60 steps pass zero.
    Step(5 * 60 - 30);
    EXPECT_EQ(TextOf("SubmitCountdown"), "Submits by itself in 1 s");
    Step(60);
    EXPECT_EQ(engine.ActiveSceneName(), "Home");  // it went by itself
}

}  // namespace
}  // namespace tess::test
