/*
 * Drives the fader, scene loading and the overlay panel frame by frame in a headless engine, where
 * one Step is a sixtieth of a second. Scene changes go through static calls on PersistentManager,
 * which wait for the fader if there is one. The manager and the overlay are process-wide
 * instances, so the fixture resets both before and after each test.
 */
#include <gtest/gtest.h>

#include "match/DontDestroyOnLoad.h"
#include "match/OverlayPanelView.h"
#include "match/PersistentManager.h"
#include "platform/core/SceneRegistry.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// A Graphic with no mesh, enough for the overlay to switch on and off.
class Panel : public Graphic {
protected:
    void PopulateMesh(std::vector<UIVertex>&) override {}
};

class SceneSwitchTest : public EngineFixture {
protected:
    CanvasGroup* fader = nullptr;

    void SetUp() override {
        PersistentManager::ResetInstance();
        OverlayPanelView::ResetInstance();
        engine.Scenes().Register(0, "Init", [](Engine&) {});
        engine.Scenes().Register(1, "Home", [](Engine& e) { e.CreateObject("home"); });
        engine.LoadSceneNow(0);
    }
    void TearDown() override {
        PersistentManager::ResetInstance();
        OverlayPanelView::ResetInstance();
    }

    PersistentManager* MakeFader(float alpha) {
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("fader");
        fader = go->AddComponent<CanvasGroup>();
        fader->alpha = alpha;
        // Starts without blocking, so a test can see the fade itself raise the block.
        fader->blocksRaycasts = false;
        // Keeps the fader alive when a load clears the old scene.
        go->AddComponent<DontDestroyOnLoad>();
        auto* pm = go->AddComponent<PersistentManager>();
        pm->faderCanvasGroup = fader;
        return pm;
    }
};

TEST_F(SceneSwitchTest, FadeToZeroFromZeroBlocksInputForOneFrame) {
    auto* pm = MakeFader(0.0f);
    // The coroutine runs up to its first wait inside StartCoroutine, so the block is already
    // raised on the next line.
    auto h = pm->StartCoroutine(pm->Fade(0.0f));
    EXPECT_TRUE(fader->blocksRaycasts);
    Step();
    EXPECT_FALSE(fader->blocksRaycasts);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(fader->alpha, 0.0f);
}

TEST_F(SceneSwitchTest, FadeToOneFromHalfTakesHalfASecondAndKeepsBlocking) {
    auto* pm = MakeFader(0.5f);
    auto h = pm->StartCoroutine(pm->Fade(1.0f));
    EXPECT_FLOAT_EQ(fader->alpha, 0.5f);  // the starting frame only raises the block
    Step();
    EXPECT_NEAR(fader->alpha, 0.5f + 1.0f / 60.0f, 1e-6);
    Step(28);
    // After 29 steps the alpha is about 0.5 + 29/60 = 0.983.
    EXPECT_LT(fader->alpha, 0.99f);
    Step();  // thirty steps at 1 per second: half a second
    EXPECT_NEAR(fader->alpha, 1.0f, 1e-5);
    // The sum of thirty float steps is only close to 1; this last step sets it to exactly 1 and
    // ends the coroutine.
    Step();
    EXPECT_EQ(fader->alpha, 1.0f);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(fader->blocksRaycasts);
}

TEST_F(SceneSwitchTest, StartLoadingAtOnceAfterAFadeOutLetsInputThrough) {
    MakeFader(1.0f);
    PersistentManager::StopLoading(true);
    // Forty steps are two thirds of a second, enough for the fade to reach 0 and release the
    // block.
    Step(40);
    EXPECT_EQ(fader->alpha, 0.0f);
    EXPECT_FALSE(fader->blocksRaycasts);
    // Passing false sets the alpha within the call and leaves the block as the finished fade left
    // it.
    PersistentManager::StartLoading(false);
    EXPECT_EQ(fader->alpha, 1.0f);
    EXPECT_FALSE(fader->blocksRaycasts);
}

TEST_F(SceneSwitchTest, WithoutAManagerLoadSceneLoadsAtTheEndOfTheFrameAndFaderCallsDoNothing) {
    PersistentManager::StartLoading(true);
    PersistentManager::StopLoading(false);
    PersistentManager::LoadScene(Scenes::Home);
    Step();
    EXPECT_EQ(engine.ActiveSceneName(), "Home");
}

TEST_F(SceneSwitchTest, FadedLoadWaitsForTheFaderAndTheFaderSurvives) {
    MakeFader(0.0f);
    PersistentManager::LoadScene("Home");
    // The way from 0 to 1 takes these thirty steps, and the fade still has to finish before the
    // load may start.
    Step(30);
    EXPECT_EQ(engine.ActiveSceneName(), "Init");
    Step(2);
    EXPECT_EQ(engine.ActiveSceneName(), "Home");
    EXPECT_EQ(fader->alpha, 1.0f);
    EXPECT_NE(PersistentManager::Instance(), nullptr);
}

TEST_F(SceneSwitchTest, OverlayIsUpFromItsFirstFrameAndIsFoundAgainInTheNextScene) {
    engine.Scenes().Register(2, "GamePlay", [](Engine& e) {
        GameObject* go = e.CreateObject("overlay");
        auto* view = go->AddComponent<Panel>();
        // Off at first, so that State() being true shows the overlay switched it on.
        view->SetEnabled(false);
        go->AddComponent<OverlayPanelView>()->view = view;
    });
    // Registering only stores the builder; no overlay exists until the scene is loaded.
    EXPECT_EQ(OverlayPanelView::Instance(), nullptr);
    engine.LoadSceneNow(2);
    OverlayPanelView* first = OverlayPanelView::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->State());
    first->SetState(false);
    EXPECT_FALSE(first->view->Enabled());
    // The raw pointer dangles after the reload and its address may be reused, so only the handle
    // can tell that the old overlay is gone.
    Handle<OverlayPanelView> old(first);
    engine.LoadSceneNow(2);
    EXPECT_FALSE(old.IsAlive());
    OverlayPanelView* second = OverlayPanelView::Instance();
    ASSERT_NE(second, nullptr);
    // The false set on the first overlay is not carried over.
    EXPECT_TRUE(second->State());
}

}  // namespace
}  // namespace tess::test
