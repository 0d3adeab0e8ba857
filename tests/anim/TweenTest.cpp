/*
 * Checks the tween and lerp routines by counting frames and comparing the values written in each.
 * Two properties of the engine shape the numbers: StartCoroutine runs a routine up to its first
 * suspension at once, so the first value exists before any Step, and Destroy takes effect after
 * one more frame. A routine that has delivered its last value ends in the following frame. Other
 * tests cover the parabola, random numbers, completion callbacks and the count of active children.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/CoroutinesUtility.h"
#include "anim/Extensions.h"
#include "anim/LerpExtensions.h"
#include "anim/Utils.h"
#include "platform/sdk/ScriptedTournamentPlatform.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// The routines run on host and change target, two separate objects, so the life of the moved
// object can be tested apart from that of the runner. The initialisers may use engine because the
// base class is built first.
class TweenTest : public EngineFixture {
protected:
    Host* host = Spawn<Host>("host");
    Transform& target = engine.CreateObject("target")->transform;
};

// Each tween, run by another behaviour, on an object that is destroyed while it runs or before it starts.
TEST_F(TweenTest, TweensEndWithoutWritingOnceTheirObjectIsGone) {
    using Make = Routine (*)(Transform&);
    // The lambdas capture nothing, which lets them convert to the plain function pointer Make.
    const std::vector<std::pair<const char*, Make>> tweens = {
        {"MoveTo", [](Transform& t) { return Utils::MoveTo(t, Vec3(5, 0, 0), 1.0f); }},
        {"MoveToLocal", [](Transform& t) { return Utils::MoveToLocal(t, Vec3(5, 0, 0), 1.0f); }},
        {"ScaleTo", [](Transform& t) { return Utils::ScaleTo(t, Vec3(5, 5, 5), 1.0f); }},
        {"RotateTo", [](Transform& t) { return Utils::RotateTo(t, Vec3(0, 0, 90), 1.0f); }},
        {"MoveToPosition", [](Transform& t) { return Utils::MoveToPosition(t, Vec3(50, 0, 0), 1.0f); }},
    };
    for (const auto& [name, make] : tweens) {
        SCOPED_TRACE(name);
        GameObject* moving = engine.CreateObject("moving");
        RoutineHandle running = host->StartCoroutine(make(moving->transform));
        Step();
        EXPECT_TRUE(running.IsRunning());
        engine.Destroy(moving);
        // The object still exists during the first of these frames; the second is where the tween
        // finds it gone and ends.
        Step(2);
        EXPECT_FALSE(running.IsRunning());

        // Made while the object lived, started once it is gone: it must not reach for the old transform.
        GameObject* early = engine.CreateObject("early");
        Routine late = make(early->transform);
        engine.Destroy(early);
        // Lets the destruction take effect before the routine is first run.
        Step();
        EXPECT_FALSE(host->StartCoroutine(std::move(late)).IsRunning());
        EXPECT_EQ(host->RunningRoutineCount(), 0u);
    }
}

// Awaits a tween with its default duration, then stores the frame in which it got control back.
// Both pointers must outlive the routine; resumedAt keeps its old value if the routine is stopped
// first.
Routine AwaitScale(Transform* t, int64_t* resumedAt) {
    co_await Utils::ScaleTo(*t, Vec3(2, 2, 2));
    *resumedAt = Engine::Current().FrameCount();
}

TEST_F(TweenTest, ScaleToWritesTwelveValuesAndTheCallerResumesInTheThirteenthFrame) {
    Step();  // the starting frame is frame 1
    int64_t resumedAt = -1;
    host->StartCoroutine(AwaitScale(&target, &resumedAt));
    // Read before any Step, this is the value StartCoroutine wrote in frame 1. written[i]
    // therefore belongs to frame i + 1.
    std::vector<float> written{target.localScale.x};
    for (int frame = 2; frame <= 14; ++frame) {
        Step();
        written.push_back(target.localScale.x);
    }
    // Frame 1 is 1/12 of the way; frame 12 writes the target exactly; nothing after.
    EXPECT_FLOAT_EQ(written[0], 1.0f + 1.0f / 12.0f);
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(written[i], 1.0f + static_cast<float>(i + 1) / 12.0f) << i;
    // Compared exactly, unlike the steps before it: the last write has to be the target itself,
    // without rounding left over. The next entry shows that frame 13 leaves it alone.
    EXPECT_EQ(written[11], 2.0f);
    EXPECT_EQ(written[12], 2.0f);
    EXPECT_EQ(resumedAt, 13);
}

// At 60 frames a second the count is the duration in frames, rounded up: 0.075 s is 4.5 frames and
// gives 5 values, 0.2 s gives 12.
TEST_F(TweenTest, StepCountsFollowTheDuration) {
    struct Case {
        float duration;
        int values;
    };
    for (Case c : {Case{0.075f, 5}, Case{0.1f, 6}, Case{0.15f, 9}, Case{0.2f, 12}, Case{0.3f, 18}}) {
        target.localPosition = {};
        int writes = 0;
        Vec3 last = target.localPosition;
        host->StartCoroutine(Utils::MoveToLocal(target, Vec3(float(c.values) * 3.0f, 0, 0), c.duration));
        for (int i = 0; i < 40; ++i) {
            // Compares before stepping so that the write made by StartCoroutine is counted as
            // well. The 40 rounds leave room for the longest case, 18, and would catch surplus
            // writes.
            if (!(target.localPosition == last)) ++writes;
            last = target.localPosition;
            Step();
        }
        EXPECT_EQ(writes, c.values) << c.duration;
        EXPECT_EQ(target.localPosition.x, float(c.values) * 3.0f);
    }
}

// A zero duration is not a jump to the target: the routine ends at once and the position stays.
// Equal start and target are no shortcut either; 0.1 s is six frames, so the routine is still
// running after the start and five steps, and ends in the sixth.
TEST_F(TweenTest, ZeroDurationChangesNothingAndEqualTargetStillTakesItsFrames) {
    target.localPosition = {1, 1, 0};
    auto h = host->StartCoroutine(Utils::MoveTo(target, Vec3(5, 5, 0), 0.0f));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(target.localPosition, Vec3(1, 1, 0));

    auto same = host->StartCoroutine(Utils::MoveTo(target, Vec3(1, 1, 0), 0.1f));
    Step(5);
    EXPECT_TRUE(same.IsRunning());
    Step();
    EXPECT_FALSE(same.IsRunning());
}

// The target is a world position. Under a parent at x = 10 with scale 2, world x 14 is local (14 -
// 10) / 2 = 2, which is what the last check expects.
TEST_F(TweenTest, MoveToWorksInWorldSpaceUnderAScaledParent) {
    GameObject* parent = engine.CreateObject("parent");
    parent->transform.localPosition = {10, 0, 0};
    parent->transform.localScale = {2, 2, 2};
    Transform& child = engine.CreateObject("child", parent)->transform;
    host->StartCoroutine(Utils::MoveTo(child, Vec3(14, 6, 0), 0.075f));
    Step(5);
    EXPECT_NEAR(child.Position().x, 14, 1e-5);
    EXPECT_NEAR(child.Position().y, 6, 1e-5);
    EXPECT_NEAR(child.localPosition.x, 2, 1e-5);
}

// Stopping the outer routine must also end the tween nested in it. The start and three steps leave
// the scale at 1 + 4/12, about 1.33, where it stays, and the code after the co_await does not run.
TEST_F(TweenTest, StoppingTheCallerStopsTheTweenItAwaits) {
    int64_t resumedAt = -1;
    auto h = host->StartCoroutine(AwaitScale(&target, &resumedAt));
    Step(3);
    float frozen = target.localScale.x;
    h.Stop();
    Step(20);
    EXPECT_EQ(target.localScale.x, frozen);
    EXPECT_LT(frozen, 2.0f);
    EXPECT_EQ(resumedAt, -1);
}

// From 0 to 300 degrees the short way is 60 down, through 360, so the angle reads just under 360
// after the first step.
TEST_F(TweenTest, RotateToTakesTheShorterArc) {
    host->StartCoroutine(Utils::RotateTo(target, Vec3(0, 0, 300)));
    // The first step (about 1/12 of the way; nlerp is not uniform in angle) turns by about -5 degrees, not +25.
    EXPECT_NEAR(target.localRotation.EulerAngles().z, 355.0f, 0.5f);
    Step(12);
    EXPECT_NEAR(target.localRotation.EulerAngles().z, 300.0f, 0.01f);
}

// The last argument is a speed in units per second. The move finishes by writing the target
// exactly, either when it is close enough or when a step brought it no nearer, which is what ends
// the move at speed 0.
TEST_F(TweenTest, MoveToPositionSnaps) {
    target.localPosition = {0, 0, 0};
    auto still = host->StartCoroutine(Utils::MoveToPosition(target, Vec3(5, 0, 0), 0.0f));
    EXPECT_EQ(target.localPosition, Vec3(0, 0, 0));  // first step: no progress at speed 0
    Step();
    EXPECT_EQ(target.localPosition, Vec3(5, 0, 0));  // second step: the distance did not change
    EXPECT_FALSE(still.IsRunning());

    target.localPosition = {0, 0, 0};
    // One frame at speed 1 covers about 0.017 of the 0.05, yet the rest is close enough to be
    // closed within the same step.
    auto near = host->StartCoroutine(Utils::MoveToPosition(target, Vec3(0.05f, 0, 0), 1.0f));
    EXPECT_FALSE(near.IsRunning());
    EXPECT_EQ(target.localPosition, Vec3(0.05f, 0, 0));

    target.localPosition = {0, 0, 0};
    auto moving = host->StartCoroutine(Utils::MoveToPosition(target, Vec3(1, 0, 0), 6.0f));
    // 6 units a second is 0.1 per frame; the start and two steps make 0.3.
    Step(2);
    EXPECT_NEAR(target.localPosition.x, 0.3f, 1e-5);
    Step(20);
    EXPECT_FALSE(moving.IsRunning());
    EXPECT_EQ(target.localPosition, Vec3(1, 0, 0));
}

TEST_F(TweenTest, ParabolicPositionsOfTheWorkedExample) {
    Transform& start = engine.CreateObject("s")->transform;
    Transform& end = engine.CreateObject("e")->transform;
    end.localPosition = {10, 5, 0};
    auto points = Utils::GetParabolicPositions(start, end, 4, 0.1f);
    // With the start at the origin these lie on y = 0.1 x² - 0.5 x, the curve with leading factor
    // 0.1 that meets (10, 5). At x = 2.5 that is 0.625 - 1.25 = -0.625. The points divide the x
    // distance into four, starting at the start and leaving out the end.
    std::vector<Vec3> expected{{0, 0, 0}, {2.5f, -0.625f, 0}, {5, 0, 0}, {7.5f, 1.875f, 0}};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-5) << i;
    }
    EXPECT_TRUE(Utils::GetParabolicPositions(start, end, 0, 0.1f).empty());

    bool arrived = false;
    host->StartCoroutine(Utils::MoveToPositionByParabola(target, start, end, 4, 0.1f, 600.0f, [&] { arrived = true; }));
    Step(30);
    EXPECT_TRUE(arrived);
    // The sampled points stop at x = 7.5, so the move has to add the end position itself.
    EXPECT_EQ(target.localPosition, Vec3(10, 5, 0));
}

TEST_F(TweenTest, RandomNumbersComeFromThePlatformOnlyDuringAMatch) {
    auto platform = std::make_unique<ScriptedTournamentPlatform>();
    auto* scripted = platform.get();
    TournamentPlatform::Install(std::move(platform));
    // Handed out in this order once a match is in progress.
    scripted->numbers = {2, 1};

    for (int i = 0; i < 50; ++i) {
        int v = Utils::GetRandomNumber(0, 3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
    }
    EXPECT_TRUE(scripted->rangeCalls.empty());

    scripted->inProgress = true;
    EXPECT_EQ(Utils::GetRandomNumber(0, 3), 2);
    EXPECT_EQ(Utils::GetRandomNumber(0, 3), 1);
    ASSERT_EQ(scripted->rangeCalls.size(), 2u);
    // The upper bound reaches the platform unchanged; as in the local draws above, it is
    // exclusive.
    EXPECT_EQ(scripted->rangeCalls[0].max, 3);
    TournamentPlatform::Install(nullptr);
}

TEST_F(TweenTest, SwapExchangesTwoElements) {
    std::vector<int> v{1, 2, 3};
    Utils::Swap(v, 0, 2);
    EXPECT_EQ(v, (std::vector<int>{3, 2, 1}));
}

class LerpTest : public EngineFixture {
protected:
    Host* host = Spawn<Host>("host");
};

TEST_F(LerpTest, ProgressFormWithLongFrames) {
    std::vector<float> calls;
    // Sets the frame time to 0.4 s before the start, because the first call happens inside
    // StartCoroutine and uses the current frame's time.
    Step(1, 0.4);
    auto h = host->StartCoroutine(LerpExtensions::Lerp(1.0f, [&](float p) { calls.push_back(p); }));
    ASSERT_EQ(calls.size(), 1u);
    Step(1, 0.4);
    Step(1, 0.4);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FLOAT_EQ(calls[0], 0.4f);
    EXPECT_FLOAT_EQ(calls[1], 0.8f);
    // Progress is elapsed time over duration and is not clamped, so the last call may exceed 1.
    // The routine is still running here and ends one frame later without another call.
    EXPECT_FLOAT_EQ(calls[2], 1.2f);
    EXPECT_TRUE(h.IsRunning());
    Step(1, 0.4);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(LerpTest, ValueFormsClampAndEndOnTheTarget) {
    std::vector<Vec3> values;
    Step(1, 0.4);
    host->StartCoroutine(LerpExtensions::Lerp(nullptr, Vec3(0, 0, 0), Vec3(10, 20, 0), 1.0f,
                                              [&](Vec3 v) { values.push_back(v); }));
    Step(3, 0.4);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0].x, 4, 1e-5);
    EXPECT_NEAR(values[1].y, 16, 1e-4);
    EXPECT_EQ(values[2], Vec3(10, 20, 0));

    std::vector<float> scalars;
    host->StartCoroutine(LerpExtensions::Lerp(nullptr, 1.0f, 3.0f, 0.1f, [&](float v) { scalars.push_back(v); }));
    EXPECT_EQ(scalars, (std::vector<float>{3.0f}));  // one long frame delivers the target at once
}

// No callback at all, not even one with the target value, so callers cannot count on a final call
// when the duration may be zero.
TEST_F(LerpTest, NonPositiveDurationCallsNothing) {
    int calls = 0;
    for (float d : {0.0f, -1.0f}) {
        host->StartCoroutine(LerpExtensions::Lerp(d, [&](float) { ++calls; }));
        host->StartCoroutine(LerpExtensions::Lerp(nullptr, Vec3(), Vec3(1, 1, 1), d, [&](Vec3) { ++calls; }));
        host->StartCoroutine(LerpExtensions::Lerp(nullptr, 0.0f, 1.0f, d, [&](float) { ++calls; }));
    }
    Step(3);
    EXPECT_EQ(calls, 0);
}

// The callback marks a natural end. 0.05 s is three frames: the start and two steps deliver the
// values, and the end comes a frame later. A stopped routine does not report completion, and the
// callback may be left out.
TEST_F(LerpTest, CompletionCallbackRunsOnlyWhenTheRoutineEnds) {
    int finished = 0;
    CoroutinesUtility::StartCoroutine(*host, LerpExtensions::Lerp(0.05f, [](float) {}), [&] { ++finished; });
    Step(2);
    EXPECT_EQ(finished, 0);
    Step(2);
    EXPECT_EQ(finished, 1);

    CoroutinesUtility::StartCoroutine(*host, LerpExtensions::Lerp(1.0f, [](float) {}), [&] { ++finished; });
    host->StopAllCoroutines();
    Step(100);
    EXPECT_EQ(finished, 1);

    CoroutinesUtility::StartCoroutine(*host, LerpExtensions::Lerp(0.02f, [](float) {}));
    Step(3);
    EXPECT_EQ(host->RunningRoutineCount(), 0u);
}

TEST_F(LerpTest, ValueFormsEndOnceTheirObjectIsGone) {
    int calls = 0;
    Host* owner = Spawn<Host>("owner");
    std::vector<RoutineHandle> lerps = {
        host->StartCoroutine(LerpExtensions::Lerp(owner, Vec3(), Vec3(1, 1, 1), 1.0f, [&](Vec3) { ++calls; })),
        host->StartCoroutine(LerpExtensions::Lerp(owner, 0.0f, 1.0f, 1.0f, [&](float) { ++calls; })),
    };
    Step(2);
    // Two routines, each called once at the start and once in each of two steps.
    EXPECT_EQ(calls, 6);
    engine.Destroy(&owner->gameObject());
    Step();  // still there during this frame
    EXPECT_EQ(calls, 8);
    Step(3);
    EXPECT_EQ(calls, 8);
    for (const RoutineHandle& lerp : lerps) EXPECT_FALSE(lerp.IsRunning());
}

// Direct children count by their own flag, so the grandchild is left out and an inactive root does
// not hide an active child.
TEST_F(LerpTest, ActiveChildCountUsesEachChildsOwnFlag) {
    GameObject* root = engine.CreateObject("root");
    GameObject* a = engine.CreateObject("a", root);
    GameObject* b = engine.CreateObject("b", root);
    engine.CreateObject("grandchild", a);
    EXPECT_EQ(Extensions::GetActiveChildsCount(root->transform), 2);
    a->SetActive(false);
    b->SetActive(false);
    EXPECT_EQ(Extensions::GetActiveChildsCount(root->transform), 0);
    b->SetActive(true);
    root->SetActive(false);
    EXPECT_EQ(Extensions::GetActiveChildsCount(root->transform), 1);
}

}  // namespace
}  // namespace tess::test
