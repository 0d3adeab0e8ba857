#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/TweenAnimation.h"
#include "screen/PausePanel.h"
#include "screen/TimerView.h"

namespace tess::test {
namespace {

// The pause panel as the match screen has it: a full-screen group, closed, whose card slides up over a
// second when it opens; and, where a test needs it, the countdown.
class PausePanelTest : public ScreenFixture {
protected:
    static constexpr int FadeFrames = 18;   // 0.3 s
    static constexpr int CloseFrames = 60;  // 0.7 s of play-back, then the 0.3 s fade

    PausePanel* panel = nullptr;
    CanvasGroup* group = nullptr;
    TweenAnimation* tween = nullptr;
    Transform* card = nullptr;
    TimerView* timer = nullptr;
    Text* timerLabel = nullptr;

    void SetUp() override {
        ScreenFixture::SetUp();
        StartMatch(60);
        overlay->SetState(false);  // lowered by the intro before anyone plays
        Engine::BuildScope scope(engine);
        GameObject* root = MakeRect("PausePanel", nullptr, {0.5f, 0.5f}, {1080, 1920}, {0, 0});
        root->AddComponent<Image>()->color = Color(0, 0, 0, 0.6f);
        group = root->AddComponent<CanvasGroup>();
        group->alpha = 0;
        group->interactable = false;
        group->blocksRaycasts = false;
        GameObject* cardObject = MakeRect("Card", root, {0.5f, 0.5f}, {800, 900}, {0, -600});
        card = &cardObject->transform;
        tween = root->AddComponent<TweenAnimation>();
        tween->AddMove({0, -600, 0}, {0, 0, 0}, 1.0).target = cardObject;
        panel = root->AddComponent<PausePanel>();
        panel->canvasGroup = group;
        panel->tweenAnimation = tween;
    }

    void MakeTimer() {
        MessageBox* banner = MakeBanner();
        Engine::BuildScope scope(engine);
        GameObject* go = MakeRect("Timer", nullptr, {1, 1}, {240, 100}, {-60, -80});
        timerLabel = go->AddComponent<Text>();
        timer = go->AddComponent<TimerView>();
        timer->label = timerLabel;
        timer->messageBox = banner;
    }
    // Counting: the first piece is down and the first second has gone.
    void StartCounting() {
        MakeTimer();
        Step(70);
        Data::SetGameStarted(true);
        Step(61);
        ASSERT_EQ(Data::TimeLeft(), 59);
    }
    bool TakesInput() const { return group->interactable && group->blocksRaycasts; }
    bool Closed() const { return group->alpha == 0.0f && !group->interactable && !group->blocksRaycasts; }
};

TEST_F(PausePanelTest, OpensTakingInputAtOncePausesAfterTheFadeThenFinishesItsAnimation) {
    Step();
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(panel->Visible());
    panel->Show();
    EXPECT_TRUE(TakesInput());
    EXPECT_TRUE(panel->Visible());
    EXPECT_FLOAT_EQ(group->alpha, 1.0f / FadeFrames);
    EXPECT_TRUE(tween->IsPlaying());
    Step(FadeFrames - 1);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_FALSE(Data::GamePaused());  // the end of the fade is seen on the next frame
    Step();
    EXPECT_TRUE(Data::GamePaused());
    Step(29);
    EXPECT_TRUE(tween->IsPlaying());
    EXPECT_LT(card->localPosition.y, -0.5f);
    Step();  // half a second after the pause the animation jumps to its end
    EXPECT_FALSE(tween->IsPlaying());
    EXPECT_EQ(card->localPosition, Vec3::Zero());
}

TEST_F(PausePanelTest, ContinueLetsTheMatchGoAboutOneSecondLater) {
    Step();
    panel->Show();
    Step(120);
    ASSERT_TRUE(Data::GamePaused());
    panel->OnContinueClick();
    EXPECT_TRUE(tween->IsBackwards());
    Step(41);  // the animation plays back while the panel stays fully shown
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    Step();
    EXPECT_FLOAT_EQ(group->alpha, 1.0f - 1.0f / FadeFrames);
    Step(FadeFrames - 1);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_TRUE(TakesInput());  // until the fade has ended
    EXPECT_TRUE(Data::GamePaused());
    Step();
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(Data::GamePaused());
    EXPECT_FALSE(tween->IsPlaying());
    EXPECT_EQ(card->localPosition, Vec3(0, -600, 0));  // back where it starts
}

TEST_F(PausePanelTest, CloseAndHideCloseLikeContinue) {
    for (const bool hide : {false, true}) {
        Step();
        panel->Show();
        Step(60);
        ASSERT_TRUE(Data::GamePaused());
        if (hide)
            panel->Hide();
        else
            panel->OnCloseClick();
        Step(CloseFrames - 1);
        EXPECT_TRUE(Data::GamePaused()) << hide;
        Step();
        EXPECT_TRUE(Closed()) << hide;
        EXPECT_FALSE(Data::GamePaused()) << hide;
    }
}

TEST_F(PausePanelTest, TenSecondPauseHoldsTheCountdown) {
    StartCounting();
    Step(20);  // a third of the way into the next second
    panel->Show();
    Step(FadeFrames);
    ASSERT_TRUE(Data::GamePaused());
    Step(600);
    EXPECT_EQ(Data::TimeLeft(), 59);
    EXPECT_EQ(timerLabel->text, "0:59");
    panel->OnContinueClick();
    Step(CloseFrames);
    EXPECT_FALSE(Data::GamePaused());
    EXPECT_EQ(Data::TimeLeft(), 59);
    Step();  // the overdue second falls in the first frame after the pause
    EXPECT_EQ(Data::TimeLeft(), 58);
    Step(59);
    EXPECT_EQ(Data::TimeLeft(), 58);
    Step();
    EXPECT_EQ(Data::TimeLeft(), 57);
}

TEST_F(PausePanelTest, CountdownRunsOnDuringTheOpeningFade) {
    StartCounting();
    Step(50);  // ten frames before the next tick
    panel->Show();
    Step(10);
    EXPECT_FALSE(Data::GamePaused());
    EXPECT_EQ(Data::TimeLeft(), 58);
    Step(FadeFrames - 10 + 120);
    EXPECT_EQ(Data::TimeLeft(), 58);
}

TEST_F(PausePanelTest, GoingToTheBackgroundOpensThePanelAndComingBackKeepsItOpen) {
    StartCounting();
    engine.SetApplicationPaused(true);
    EXPECT_TRUE(TakesInput());
    EXPECT_TRUE(panel->Visible());
    Step(FadeFrames);
    EXPECT_TRUE(Data::GamePaused());
    engine.SetApplicationPaused(false);
    Step(300);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(TakesInput());
    EXPECT_TRUE(Data::GamePaused());
    EXPECT_EQ(Data::TimeLeft(), 59);
    ASSERT_FALSE(tween->IsPlaying());

    // Sent away again while open: the animation starts over, the panel stays open and paused.
    engine.SetApplicationPaused(true);
    EXPECT_TRUE(tween->IsPlaying());
    EXPECT_EQ(card->localPosition, Vec3(0, -600, 0));
    for (int i = 0; i < 120; ++i) {
        Step();
        ASSERT_FLOAT_EQ(group->alpha, 1.0f) << i;
        ASSERT_TRUE(Data::GamePaused()) << i;
    }
    EXPECT_TRUE(TakesInput());
}

TEST_F(PausePanelTest, ContinuePressedTwiceStillEndsClosedAndUnpaused) {
    Step();
    panel->Show();
    Step(60);
    panel->OnContinueClick();
    Step(10);
    panel->OnContinueClick();
    Step(CloseFrames - 10);
    // The first close has ended; the second one, shown again at its 0.7 s mark, is still fading.
    EXPECT_FALSE(Data::GamePaused());
    EXPECT_GT(group->alpha, 0.0f);
    Step(10);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(Data::GamePaused());
}

TEST_F(PausePanelTest, OpeningDuringTheCloseFadeEndsOpenAndTakingInput) {
    // Back from the background while the panel fades out: the close ends first, the reopening last.
    Step();
    panel->Show();
    Step(60);
    panel->OnContinueClick();
    Step(CloseFrames - 5);
    engine.SetApplicationPaused(true);
    Step(5);
    EXPECT_FALSE(Data::GamePaused());
    Step(FadeFrames);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(TakesInput());
    EXPECT_TRUE(Data::GamePaused());
}

TEST_F(PausePanelTest, EndGameGoesStraightToGameOver) {
    StartCounting();
    panel->Show();
    Step(FadeFrames + 10);
    panel->OnEndGameClick();
    EXPECT_EQ(engine.ActiveSceneIndex(), GamePlay);
    Step();  // no fade, no banner, no overlay on the way
    EXPECT_EQ(engine.ActiveSceneIndex(), GameOver);
    EXPECT_TRUE(TraceOf("message").empty());
    ASSERT_EQ(TraceOf("gameover").size(), 1u);
    EXPECT_NE(TraceOf("gameover")[0].find(PausePanel::EndGameReason), std::string::npos);
    EXPECT_TRUE(Data::GamePaused());  // the next match's Init clears it
}

}  // namespace
}  // namespace tess::test
