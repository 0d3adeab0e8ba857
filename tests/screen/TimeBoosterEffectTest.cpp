#include <gtest/gtest.h>

#include <string>

#include "ScreenFixture.h"
#include "platform/core/Quat.h"
#include "screen/TimeBoosterEffect.h"

namespace tess::test {
namespace {

void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// The badge over the board, its trail, and the countdown it flies into at the top right.
class TimeBoosterEffectTest : public ScreenFixture {
protected:
    TimeBoosterEffect* effect = nullptr;
    Transform* badge = nullptr;
    Transform* trail = nullptr;
    Transform* target = nullptr;
    Text* label = nullptr;
    Vec3 home;

    void SetUp() override {
        ScreenFixture::SetUp();
        Engine::BuildScope scope(engine);
        GameObject* holder = MakeRect("TimeBonus", nullptr, {0.5f, 0.5f}, {1080, 1920}, {0, 0});
        GameObject* content = MakeRect("Badge", holder, {0.5f, 0.5f}, {300, 120}, {0, 200});
        label = content->AddComponent<Text>();
        GameObject* particle = MakeRect("Trail", holder, {0.5f, 0.5f}, {80, 80}, {0, 0});
        GameObject* timer = MakeRect("Timer", nullptr, {1, 1}, {240, 100}, {-140, -80});
        effect = holder->AddComponent<TimeBoosterEffect>();
        effect->content = badge = &content->transform;
        effect->label = label;
        effect->particleEffect = trail = &particle->transform;
        effect->targetContent = target = &timer->transform;
    }
    void First() {
        Step();  // the first frame takes the badge's home
        home = badge->Position();
    }
};

TEST_F(TimeBoosterEffectTest, LabelReadsPlusMinutesAndTwoDigitSeconds) {
    const std::pair<int, const char*> cases[] = {{0, "+0:00"},    {15, "+0:15"}, {90, "+1:30"},
                                                 {600, "+10:00"}, {59, "+0:59"}, {-4, "+0:00"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(TimeBoosterEffect::Format(seconds), text) << seconds;
}

TEST_F(TimeBoosterEffectTest, SpinsInHoldsFliesToTheTargetAndHides) {
    StartMatch(60);
    First();
    EXPECT_EQ(effect->cachedPosition, home);
    const Vec3 goal = target->Position();
    ASSERT_GT(Vec3::Distance(home, goal), 1.0f);

    effect->Show(90);
    EXPECT_EQ(label->text, "+1:30");
    EXPECT_TRUE(badge->gameObject().ActiveSelf());
    EXPECT_FALSE(trail->gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(badge->localScale.x, 1.0f / 30);

    Step(14);  // half way: half a turn about the screen axis
    EXPECT_FLOAT_EQ(badge->localScale.x, 0.5f);
    EXPECT_NEAR(Quat::Angle(Quat::Identity(), badge->Rotation()), 180.0f, 1.0f);
    Step(15);  // the 30th step: full size, upright, still at home
    ExpectNear(badge->localScale, Vec3::One(), "grown");
    EXPECT_LT(Quat::Angle(Quat::Identity(), badge->Rotation()), 0.5f);
    ExpectNear(badge->Position(), home, "appear stays at home");

    Step(30);  // the half-second hold
    EXPECT_FALSE(trail->gameObject().ActiveSelf());
    ExpectNear(badge->Position(), home, "hold");
    Step();  // the first flight step, trail shown beside the badge
    EXPECT_TRUE(trail->gameObject().ActiveSelf());
    ExpectNear(badge->Position(), Vec3::Lerp(home, goal, 1.0f / 30), "first flight step");
    ExpectNear(trail->Position(), badge->Position(), "trail follows");
    EXPECT_FLOAT_EQ(badge->localScale.x, 1.0f - 0.9f / 30);

    Step(29);  // the last step: on the target at a tenth of the size
    ExpectNear(badge->Position(), goal, "landed");
    EXPECT_FLOAT_EQ(badge->localScale.x, TimeBoosterEffect::EndScale);
    EXPECT_TRUE(badge->gameObject().ActiveSelf());
    Step();
    EXPECT_FALSE(badge->gameObject().ActiveSelf());
    EXPECT_TRUE(trail->gameObject().ActiveSelf());
    ExpectNear(trail->Position(), goal, "trail stays at the target");
    EXPECT_EQ(effect->RunningRoutineCount(), 0u);
    EXPECT_EQ(Data::TimeLeft(), 60);  // purely visual
}

TEST_F(TimeBoosterEffectTest, FlightFollowsAMovingTarget) {
    First();
    effect->Show(15);
    Step(59);  // appear and hold; the next step is the first of the flight
    for (int i = 0; i < TimeBoosterEffect::Steps; ++i) {
        target->localPosition.y -= 7.0f;  // the target drifts while the badge is in the air
        Step();
        const float t = static_cast<float>(i + 1) / TimeBoosterEffect::Steps;
        ExpectNear(badge->Position(), Vec3::Lerp(home, target->Position(), t), "follows");
    }
}

TEST_F(TimeBoosterEffectTest, NextRunStartsAgainFromHome) {
    First();
    effect->Show(15);
    Step(91);
    ASSERT_FALSE(badge->gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(badge->localScale.x, TimeBoosterEffect::EndScale);
    ExpectNear(badge->Position(), target->Position(), "ends at the target");

    effect->Show(600);
    EXPECT_EQ(label->text, "+10:00");
    EXPECT_TRUE(badge->gameObject().ActiveSelf());
    ExpectNear(badge->Position(), home, "back home");
    EXPECT_FLOAT_EQ(badge->localScale.x, 1.0f / 30);  // growing from nothing again
    EXPECT_FALSE(trail->gameObject().ActiveSelf());
    ExpectNear(trail->localPosition, Vec3::Zero(), "trail reset");
}

TEST_F(TimeBoosterEffectTest, SecondShowDrivesTheSameBadgeAlongsideTheFirst) {
    First();
    effect->Show(15);
    Step(40);
    effect->Show(30);
    EXPECT_EQ(label->text, "+0:30");  // replaced at once
    EXPECT_EQ(effect->RunningRoutineCount(), 2u);
    EXPECT_FLOAT_EQ(badge->localScale.x, 1.0f / 30);
    Step(50);  // the first run's flight is over; the second is still holding
    EXPECT_EQ(effect->RunningRoutineCount(), 1u);
    EXPECT_FALSE(badge->gameObject().ActiveSelf());
    Step(41);
    EXPECT_EQ(effect->RunningRoutineCount(), 0u);
    ExpectNear(badge->Position(), target->Position(), "second run lands too");
}

}  // namespace
}  // namespace tess::test
