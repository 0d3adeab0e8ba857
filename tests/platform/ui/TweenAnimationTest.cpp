/*
 * Drives a tween frame by frame and checks the values it writes, its play state and the notices it
 * sends. The fixture gives a panel one linear move whose position tells how many frames have been
 * played, and counters record arrivals at either end. The tests then restart, reverse, complete,
 * rewind and hide it, or swap the move for scale and fade tracks. A last test evaluates the easing
 * curves without an engine.
 */
#include <gtest/gtest.h>

#include "EventTestKit.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/TweenAnimation.h"

namespace tess::test::events {
namespace {

using Ease = TweenAnimation::Ease;

class TweenAnimationTest : public UiFixture {
protected:
    GameObject* panel = nullptr;
    TweenAnimation* tween = nullptr;
    int completes = 0;
    int rewinds = 0;

    void SetUp() override {
        panel = &AddQuad("panel", {540, 960}, {400, 400})->gameObject();
        tween = panel->AddComponent<TweenAnimation>();
        // 0.2 s at 60 frames per second: 12 frames, 10 units per frame.
        tween->AddMove({0, 0, 0}, {120, 0, 0}, 0.2, Ease::Linear);
        // Counting the notices, rather than setting a flag, lets the tests catch one that is sent
        // twice.
        tween->onComplete.SubscribeUnbound([this] { ++completes; });
        tween->onRewind.SubscribeUnbound([this] { ++rewinds; });
        Step();  // Start
    }

    float X() const { return panel->transform.localPosition.x; }
};

TEST_F(TweenAnimationTest, RestartBackwardsAndCompleteAtGivenFrames) {
    // A position off the track, so that the jump to 0 can be told from a panel that never moved.
    panel->transform.localPosition = {500, 0, 0};
    tween->Restart();
    EXPECT_FLOAT_EQ(X(), 0);  // the start values apply at once
    EXPECT_TRUE(tween->IsPlaying());
    Step(6);
    EXPECT_FLOAT_EQ(X(), 60);
    tween->PlayBackwards();
    // Playback turns round where it is: from 60, three frames of 10 units lead back to 30.
    Step(3);
    EXPECT_FLOAT_EQ(X(), 30);
    EXPECT_TRUE(tween->IsBackwards());
    tween->Complete();  // the end of the backwards direction is the start
    EXPECT_FLOAT_EQ(X(), 0);
    EXPECT_FALSE(tween->IsPlaying());
    // Arriving at the start is reported as a rewind and not as a completion, even though Complete
    // caused it.
    EXPECT_EQ(rewinds, 1);
    EXPECT_EQ(completes, 0);

    tween->Restart();
    // One frame short of the twelve: 110 units and still playing. The next step must both land on
    // 120 and stop.
    Step(11);
    EXPECT_FLOAT_EQ(X(), 110);
    EXPECT_TRUE(tween->IsPlaying());
    Step();
    EXPECT_FLOAT_EQ(X(), 120);
    EXPECT_FALSE(tween->IsPlaying());
    EXPECT_EQ(completes, 1);
    tween->Complete();  // already there: no second notice
    EXPECT_EQ(completes, 1);

    // Backwards from the end runs the whole way back and stops at the start.
    tween->PlayBackwards();
    Step(12);
    EXPECT_FLOAT_EQ(X(), 0);
    EXPECT_FALSE(tween->IsPlaying());
    EXPECT_EQ(rewinds, 2);
    tween->PlayBackwards();  // nothing left to play
    EXPECT_FALSE(tween->IsPlaying());
}

TEST_F(TweenAnimationTest, CompleteAndRewindJumpAndStop) {
    tween->Restart();
    Step(3);
    tween->Complete();
    EXPECT_FLOAT_EQ(X(), 120);
    EXPECT_EQ(completes, 1);
    // Extra frames after a jump to the end must not move the panel or start it again.
    Step(3);
    EXPECT_FLOAT_EQ(X(), 120);
    tween->Rewind();
    EXPECT_FLOAT_EQ(X(), 0);
    EXPECT_EQ(rewinds, 1);
    EXPECT_FALSE(tween->IsBackwards());
    // Rewind has cleared the direction and stopped the tween, so four frames forward from 0 give
    // 40.
    tween->PlayForward();
    Step(4);
    EXPECT_FLOAT_EQ(X(), 40);
}

TEST_F(TweenAnimationTest, TheFrameOfTheCallDoesNotAdvanceIt) {
    // A click runs in the input stage, before the tween's own per-frame call of the same frame.
    auto* button = Record(&AddQuad("button", {100, 100}, {50, 50})->gameObject(), "button");
    button->onClick = [this](PointerEventData&) { tween->Restart(); };
    Down({100, 100});
    Up({100, 100});
    Step();
    // Had the tween also advanced in the frame of the click, this would already be 10 and the
    // start value would never be shown.
    EXPECT_FLOAT_EQ(X(), 0);
    Step();
    EXPECT_FLOAT_EQ(X(), 10);
}

TEST_F(TweenAnimationTest, HoldsWhileHiddenAndGoesOnWhenShown) {
    tween->Restart();
    Step(4);
    panel->SetActive(false);
    // Hidden frames do not count: 4 before and 2 after make 60, where all 11 would have reached
    // 110.
    Step(5);
    panel->SetActive(true);
    EXPECT_FLOAT_EQ(X(), 40);
    Step(2);
    EXPECT_FLOAT_EQ(X(), 60);
}

TEST_F(TweenAnimationTest, TracksWithDelaysEasesAndAlphas) {
    // Drops the fixture's move so that just the three tracks below play.
    tween->tracks.clear();
    auto* group = panel->AddComponent<CanvasGroup>();
    GameObject* child = &AddQuad("child", {0, 0}, {10, 10}, panel)->gameObject();
    tween->AddScale({0, 0, 0}, {1, 1, 1}, 0.1, Ease::OutCubic, 0.1);
    tween->AddGroupFade(0, 1, 0.2);
    // The returned track is pointed at the child, so this fade acts on the child's graphic instead
    // of the panel's.
    tween->AddGraphicFade(1, 0, 0.1).target = child;
    // The longest track decides, with its delay included: 0.1 + 0.1 for the scale, 0.2 and 0.1 for
    // the fades.
    EXPECT_DOUBLE_EQ(tween->Duration(), 0.2);
    tween->Restart();
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_EQ(panel->transform.localScale, (Vec3{0, 0, 0}));
    Step(5);
    EXPECT_EQ(panel->transform.localScale, (Vec3{0, 0, 0}));  // still in its delay
    EXPECT_FLOAT_EQ(group->alpha, 5.0f / 12);
    EXPECT_FLOAT_EQ(child->GetComponent<Graphic>()->DisplayAlpha(), 1 - 5.0f / 6);
    // Nine frames in, the scale has played 3 of its 6 after the delay: 1 - (1 - 0.5)^3 = 0.875.
    // The group is at 9 / 12, and the child's fade ended at frame 6 and holds its last value.
    Step(4);
    EXPECT_FLOAT_EQ(panel->transform.localScale.x, 0.875f);  // half way through an out-cubic
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);
    EXPECT_FLOAT_EQ(child->GetComponent<Graphic>()->DisplayAlpha(), 0);

    // A target that is gone is skipped.
    engine.Destroy(child);
    // Three frames are left, so four reach the end. The group fade must finish although another
    // track has lost its target.
    Step(4);
    EXPECT_FLOAT_EQ(group->alpha, 1);
}

TEST(TweenEaseTest, CurvesStartAtZeroEndAtOne) {
    struct Case {
        Ease ease;
        float half;
    };
    // OutBack is already above 1 at the halfway point, so callers cannot rely on results staying
    // between 0 and 1.
    const Case cases[] = {
        {Ease::Linear, 0.5f}, {Ease::OutCubic, 0.875f}, {Ease::InOutSine, 0.5f}, {Ease::OutBack, 1.0876975f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(TweenAnimation::Evaluate(c.ease, 0), 0, 1e-6f);
        EXPECT_NEAR(TweenAnimation::Evaluate(c.ease, 1), 1, 1e-6f);
        EXPECT_NEAR(TweenAnimation::Evaluate(c.ease, 0.5f), c.half, 1e-5f);
    }
    EXPECT_GT(TweenAnimation::Evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots before settling
}

}  // namespace
}  // namespace tess::test::events
