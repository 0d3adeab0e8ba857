/*
 * Checks the message banner's cycle of slide in, stay and slide out, its pulse and text colour,
 * and the ScalePingPong behaviour that does the pulsing. Tests show a message, step the engine and
 * compare the label's offset from its band with the value due at that frame. A banner's first
 * message appears in place, so tests of the slide-in run FirstCycle beforehand. At 60 steps a
 * second a slide takes 30 frames and a stay of 0.5 s another 30. ScalePingPong follows the
 * engine's global time and is also tested without a banner.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ScreenFixture.h"

namespace tess::test {
namespace {

class MessageBoxTest : public ScreenFixture {
protected:
    MessageBox* banner = nullptr;
    RectTransform* rect = nullptr;

    void Make(bool withBackground = true) {
        banner = MakeBanner(withBackground);
        rect = banner->label->Rect();
    }
    // Where the label stands in reference pixels of the band, by its centre so the pulse does not count:
    // 0 in place, -1080 out of view left, 1080 out right.
    float Offset() const {
        auto centre = [](const RectTransform& r) {
            // Corners 0 and 2 are opposite, so the mean of their x is the centre, which scaling
            // about it does not move. The difference is in world units until PixelsPerUnit turns
            // it into pixels.
            const auto c = r.GetWorldCorners();
            return (c[0].x + c[2].x) * 0.5f;
        };
        return (centre(*rect) - centre(*rect->ParentRect())) * Canvas::PixelsPerUnit;
    }
    // A full first cycle, so the next message slides in.
    void FirstCycle() {
        // A stay of 0 leads straight to the 30-frame slide-out, and 40 steps leave room to spare.
        banner->ShowMessage("warm-up", 0);
        Step(40);
    }
};

TEST_F(MessageBoxTest, LabelIsTakenFromTheBannersOwnObject) {
    Make();
    ASSERT_NE(banner->label, nullptr);
    EXPECT_EQ(&banner->label->gameObject(), &banner->gameObject());
}

TEST_F(MessageBoxTest, FirstMessageShowsAtOnceThenSlidesOutRight) {
    Make();
    banner->ShowMessage("Two minutes left", 1.0f);
    EXPECT_EQ(banner->LabelText(), "Two minutes left");
    EXPECT_NEAR(Offset(), 0, 1e-2);  // where the scene put it: no slide-in
    EXPECT_FALSE(banner->skipFirstAppear);
    Step(59);
    EXPECT_NEAR(Offset(), 0, 1e-2);
    EXPECT_FLOAT_EQ(banner->background->DisplayAlpha(), 1.0f);
    Step();  // one second: the slide-out starts from in place
    // The first slide step covers 1/30 of 1080, which is 36 pixels.
    EXPECT_NEAR(Offset(), 1080.0f / 30, 1e-2);
    Step(29);
    EXPECT_NEAR(Offset(), 1080, 1e-2);
    EXPECT_NEAR(banner->background->DisplayAlpha(), 0.0f, 0.05f);
    EXPECT_TRUE(banner->Animating());
    Step();
    EXPECT_FALSE(banner->Animating());
    EXPECT_EQ(banner->LabelText(), "Two minutes left");  // out of view, text kept
    EXPECT_EQ(rect->anchorMin, (Vec2{1, 0}));
    EXPECT_EQ(rect->anchorMax, (Vec2{2, 1}));
}

TEST_F(MessageBoxTest, LaterMessagesSlideInOverThirtyFrames) {
    Make();
    FirstCycle();
    banner->ShowMessage("Hurry!", 2.0f);
    // The first step is written at once, the thirtieth lands exactly in place.
    EXPECT_NEAR(Offset(), -1080 + 1080.0f / 30, 1e-2);
    EXPECT_NEAR(rect->anchorMin.x, -1 + 1.0f / 30, 1e-6);
    float previous = Offset();
    // ShowMessage has already written step 1, so 29 more Steps complete the 30.
    for (int i = 2; i <= 30; ++i) {
        Step();
        EXPECT_GT(Offset(), previous);
        previous = Offset();
    }
    EXPECT_EQ(rect->anchorMin, (Vec2{0, 0}));
    EXPECT_EQ(rect->anchorMax, (Vec2{1, 1}));
    EXPECT_NEAR(Offset(), 0, 1e-2);
    Step(30);
    EXPECT_NEAR(banner->background->DisplayAlpha(), 1.0f, 1e-5);  // faded in with the slide
    EXPECT_NEAR(Offset(), 0, 1e-2);
}

TEST_F(MessageBoxTest, PulseIsSwitchedOffAtTheEndOfACycle) {
    Make();
    FirstCycle();
    banner->SetPulse(true);
    banner->ShowMessage("Ten seconds!", 0.5f);
    Step(30 + 30);
    EXPECT_TRUE(banner->scalePingPong->Enabled());
    EXPECT_NE(banner->transform().localScale.x, 1.0f);
    // 30 frames in, 30 staying and 30 out make 90, so after 91 steps the cycle is over.
    Step(31);
    EXPECT_FALSE(banner->scalePingPong->Enabled());
    EXPECT_EQ(banner->transform().localScale, (Vec3{1, 1, 1}));
}

TEST_F(MessageBoxTest, NewMessageDuringASlideOutRestartsFromTheLeft) {
    Make();
    FirstCycle();
    banner->ShowMessage("old", 0.5f);
    Step(30 + 30 + 10);  // in, stay, a third of the way out
    ASSERT_GT(Offset(), 300);
    banner->SetPulse(true);
    banner->ShowMessage("new", 1.0f);
    EXPECT_EQ(banner->LabelText(), "new");
    EXPECT_NEAR(Offset(), -1080 + 1080.0f / 30, 1e-2);
    // The old slide-out had about 20 frames left. Had it gone on, its end would have switched the
    // pulse off well before these 60 steps were over.
    Step(30 + 30);
    EXPECT_TRUE(banner->scalePingPong->Enabled());  // the abandoned cycle never switched it off
    EXPECT_NEAR(Offset(), 0, 1e-2);
    Step(30 + 31);
    EXPECT_FALSE(banner->scalePingPong->Enabled());
}

TEST_F(MessageBoxTest, RedTextLastsTheWholeStay) {
    Make();
    banner->SetColor(Color::White());
    banner->SetRed();
    banner->ShowMessage("No Time Left", 10);
    const Color red{1.0f, 0.48f, 0.35f, 1.0f};
    for (int second = 0; second < 10; ++second) {
        EXPECT_EQ(banner->label->color, red);
        // 9 * 60 + 59 = 599 steps, one short of the 10 s at which the slide-out starts.
        Step(second < 9 ? 60 : 59);
    }
    EXPECT_NEAR(Offset(), 0, 1e-2);
    Step(31);
    EXPECT_EQ(banner->label->color, red);
}

TEST_F(MessageBoxTest, WithoutABackdropItStillSlidesAndWaits) {
    Make(false);
    FirstCycle();
    banner->ShowMessage("No Moves Left", 0.5f);
    Step(29);
    EXPECT_NEAR(Offset(), 0, 1e-2);
    Step(30 + 31);
    EXPECT_NEAR(Offset(), 1080, 1e-2);
    EXPECT_FALSE(banner->Animating());
}

TEST_F(MessageBoxTest, EveryMessageIsTraced) {
    Make();
    banner->SetLabelText("not a message");
    banner->ShowMessage("one", 1);
    banner->ShowMessage("two", 1);
    const auto lines = TraceOf("message");
    // SetLabelText leaves no trace line, and the second message is traced although it cuts the
    // first one short.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"text\":\"one\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"text\":\"two\""), std::string::npos);
}

TEST(ScalePingPongTest, RisesAndFallsWithPeriodTwiceTheLength) {
    // With length 0.1 the value repeats every 0.2: 0.15 is 0.05 past the top and reads 0.05, and
    // 1.05 is 0.05 into a new period.
    const std::pair<float, float> cases[] = {{0, 0},    {0.05f, 0.05f}, {0.1f, 0.1f}, {0.15f, 0.05f},
                                             {0.2f, 0}, {0.25f, 0.05f}, {1.0f, 0},    {1.05f, 0.05f}};
    for (auto [t, value] : cases) EXPECT_NEAR(ScalePingPong::PingPong(t, 0.1f), value, 1e-5) << t;
}

class ScalePingPongBehaviourTest : public EngineFixture {};

TEST_F(ScalePingPongBehaviourTest, PulsesBetweenItsBoundsInPhaseAndRestsAtOne) {
    auto* early = Spawn<ScalePingPong>("early");
    Step(30);
    auto* late = Spawn<ScalePingPong>("late");
    // Both start outside the expected range, so the first sample replaces them. The 240 steps are
    // 4 s, two full periods, so both bounds are met.
    float lo = 2, hi = 0;
    for (int i = 0; i < 240; ++i) {
        Step();
        const float s = late->transform().localScale.x;
        EXPECT_FLOAT_EQ(s, early->transform().localScale.x);  // the global time, not its own
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_NEAR(lo, 0.95f, 1e-3);
    EXPECT_NEAR(hi, 1.05f, 1e-3);
    EXPECT_NEAR(engine.Time(), 4.5, 1e-9);
    EXPECT_NEAR(late->transform().localScale.x, 1.0f, 1e-4);  // 4.5 s: half way up a 2 s period
    // Disabling resets the scale at once, without a Step, and the ten steps that follow show that
    // nothing writes it again.
    late->SetEnabled(false);
    EXPECT_EQ(late->transform().localScale, (Vec3{1, 1, 1}));
    Step(10);
    EXPECT_EQ(late->transform().localScale, (Vec3{1, 1, 1}));
}

}  // namespace
}  // namespace tess::test
