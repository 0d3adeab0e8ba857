/*
 * Each test builds components on the fixture's canvas, advances the engine with Step at 60 frames
 * a second, and compares the result with values worked out by hand or predicted by a copied
 * generator. Inside an Engine::BuildScope the enable callbacks wait until the scope closes, so
 * fields set after AddComponent are already in place when a component first runs. Helpers that
 * open a scope therefore return components that have already acted. Input is pushed before the
 * Step that should see it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VisualFixture.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "visual/AndroidBackButton.h"
#include "visual/AutoRotator.h"
#include "visual/BackgroundView.h"
#include "visual/DisableMultiTouch.h"
#include "visual/GridSizeFitter.h"
#include "visual/OnEnableEvent.h"
#include "visual/OnStartEvent.h"
#include "visual/ParallaxTest.h"
#include "visual/PositionPingPong.h"
#include "visual/RandomSprite.h"
#include "visual/SetTargetFrameRate.h"

namespace tess::test {
namespace {

// The tests compare sprites by pointer, so these need no texture, only a separate object per call.
std::shared_ptr<Sprite> NewSprite() {
    return Sprite::Create(nullptr, {0, 0, 4, 4});
}

// ---- random backgrounds and sprites ----

class RandomPickTest : public VisualFixture {
protected:
    // Nine different sprites, so a view filled from the wrong set or the wrong slot shows up as a
    // mismatch.
    std::vector<BackgroundViewSet> sets{{NewSprite(), NewSprite(), NewSprite()},
                                        {NewSprite(), NewSprite(), NewSprite()},
                                        {NewSprite(), NewSprite(), NewSprite()}};

    // The view copies the current `sets`, so a test that wants other sets must change the member
    // before calling this. The pick happens as the scope closes on return.
    BackgroundView* MakeBackground(bool withTop = true) {
        Engine::BuildScope scope(engine);
        GameObject* go = MakeUiObject("background");
        auto* view = go->AddComponent<BackgroundView>();
        view->mainView = MakeUiObject("main")->AddComponent<Image>();
        view->topView = withTop ? MakeUiObject("top")->AddComponent<Image>() : nullptr;
        view->bottomView = MakeUiObject("bottom")->AddComponent<Image>();
        view->sets = sets;
        return view;
    }
    // `original` is what the image shows before the component runs; it matters when `sprites` is
    // empty.
    RandomSprite* MakeRandomSprite(std::vector<std::shared_ptr<Sprite>> sprites,
                                   std::shared_ptr<Sprite> original = nullptr) {
        Engine::BuildScope scope(engine);
        GameObject* go = MakeUiObject("random");
        auto* random = go->AddComponent<RandomSprite>();
        random->view = go->AddComponent<Image>();
        random->view->sprite = std::move(original);
        random->sprites = std::move(sprites);
        return random;
    }
};

TEST_F(RandomPickTest, BackgroundShowsTheThreeSpritesOfOneSetDrawnFromTheEngineGenerator) {
    std::set<size_t> picked;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        engine.Rand().Seed(seed);
        // The copy starts from the same state as the engine's generator, so drawing from it
        // predicts the pick without using up the engine's own draw.
        Random copy = engine.Rand();
        const size_t expected = size_t(copy.Range(0, 3));
        BackgroundView* view = MakeBackground();
        EXPECT_EQ(view->mainView->sprite, sets[expected].main) << seed;
        EXPECT_EQ(view->topView->sprite, sets[expected].top) << seed;
        EXPECT_EQ(view->bottomView->sprite, sets[expected].bottom) << seed;
        // The next values agree only if building the background advanced the engine's generator as
        // far as the single Range call advanced the copy.
        EXPECT_EQ(engine.Rand().NextU32(), copy.NextU32()) << "exactly one draw, seed " << seed;
        picked.insert(expected);
    }
    EXPECT_EQ(picked.size(), 3u);  // every set comes up
}

TEST_F(RandomPickTest, BackgroundSkipsAbsentViewsAndEmptySets) {
    BackgroundView* partial = MakeBackground(false);
    // No seed is set here, so any set will do, provided main and bottom come from the same one.
    bool oneSet = false;
    for (const auto& s : sets)
        oneSet |= partial->mainView->sprite == s.main && partial->bottomView->sprite == s.bottom;
    EXPECT_TRUE(oneSet);

    sets.clear();
    // Copied before the build, so that any draw made during it would put the two generators out of
    // step.
    Random before = engine.Rand();
    BackgroundView* empty = MakeBackground();
    EXPECT_EQ(empty->mainView->sprite, nullptr);
    EXPECT_EQ(empty->topView->sprite, nullptr);
    EXPECT_EQ(empty->bottomView->sprite, nullptr);
    EXPECT_EQ(engine.Rand().NextU32(), before.NextU32());  // nothing drawn
}

TEST_F(RandomPickTest, RandomSpritePicksOneOfItsSprites) {
    const std::vector<std::shared_ptr<Sprite>> sprites{NewSprite(), NewSprite(), NewSprite(), NewSprite()};
    std::set<Sprite*> seen;
    for (uint64_t seed = 1; seed <= 32; ++seed) {
        engine.Rand().Seed(seed);
        Random copy = engine.Rand();
        RandomSprite* random = MakeRandomSprite(sprites);
        // Range leaves out its upper bound: 0 to 3 are the indices of the four sprites.
        EXPECT_EQ(random->view->sprite, sprites[size_t(copy.Range(0, 4))]) << seed;
        seen.insert(random->view->sprite.get());
    }
    EXPECT_EQ(seen.size(), 4u);

    const auto original = NewSprite();
    // With nothing to choose from, the sprite already on the image stays.
    EXPECT_EQ(MakeRandomSprite({}, original)->view->sprite, original);
}

// ---- motion ----

class MotionTest : public VisualFixture {};

TEST_F(MotionTest, PingPongWalksThePointsInOrderForEver) {
    const Vec3 a{100, 0, 0}, b{0, 100, 0}, start{0, 0, 0};
    GameObject* go = MakeUiObject("walker");
    go->transform.localPosition = start;
    auto* walker = go->AddComponent<PositionPingPong>();
    // Each duration belongs to the leg that ends at its point: 0.5 s is 30 frames to reach a, 0.25
    // s is 15 frames to reach b.
    walker->points = {{a, 0.5f}, {b, 0.25f}};

    // Arrivals: frames in which the object stands exactly on a point.
    std::vector<std::pair<int, char>> arrivals;
    // The leg expected at this moment; it moves on only when an arrival is seen, so a walker that
    // turns early or skips a point leaves the line and fails below.
    Vec3 from = start, to = a;
    for (int frame = 1; frame <= 150; ++frame) {
        Step();
        const Vec3 p = go->transform.localPosition;
        // Always on the leg being walked.
        const Vec3 along = to - from, off = p - from;
        // The share of the leg covered, by projection. Halfway from a to b, off is (-50, 50, 0)
        // and along is (-100, 100, 0), giving 10000 / 20000 = 0.5. The distance check then catches
        // any sideways drift.
        const float t = Vec3::Dot(off, along) / Vec3::Dot(along, along);
        EXPECT_NEAR(Vec3::Distance(from + along * t, p), 0.0f, 1e-3) << frame;
        EXPECT_GE(t, -1e-4) << frame;
        EXPECT_LE(t, 1 + 1e-4) << frame;
        const char at = p == a ? 'a' : p == b ? 'b' : 0;
        // Standing on the same point for several frames counts as one arrival.
        if (at && (arrivals.empty() || arrivals.back().second != at)) {
            arrivals.push_back({frame, at});
            from = p;
            to = at == 'a' ? b : a;
        }
    }
    // Fatal on failure, because the lines below index the first four arrivals. 150 frames leave
    // room for about six: near 30, 45, 75, 90, 120 and 135.
    ASSERT_GE(arrivals.size(), 4u);
    const std::string order{arrivals[0].second, arrivals[1].second, arrivals[2].second, arrivals[3].second};
    EXPECT_EQ(order, "abab");
    // The legs take their durations (a frame of slack for the hand-over between legs).
    EXPECT_NEAR(arrivals[0].first, 30, 1);
    EXPECT_NEAR(arrivals[1].first - arrivals[0].first, 15, 2);
    EXPECT_NEAR(arrivals[2].first - arrivals[1].first, 30, 2);
}

TEST_F(MotionTest, PingPongWithNoTimeOrNoPointsDoesNotSpin) {
    GameObject* go = MakeUiObject("walker");
    auto* walker = go->AddComponent<PositionPingPong>();
    Step(3);  // no points: the walk waits
    EXPECT_EQ(go->transform.localPosition, (Vec3{0, 0, 0}));
    // The routine is still alive after finding no points, so points given later are picked up
    // without enabling the component again.
    EXPECT_EQ(walker->RunningRoutineCount(), 1u);

    // Legs of zero length in time never use up a frame by themselves. The walk must still yield
    // after a round, or this Step would not return.
    walker->points = {{{5, 0, 0}, 0}, {{0, 5, 0}, 0}};
    Step();
    EXPECT_EQ(go->transform.localPosition, (Vec3{0, 5, 0}));  // passed through both at once
    Step(2);
    EXPECT_EQ(go->transform.localPosition, (Vec3{0, 5, 0}));
}

TEST_F(MotionTest, AutoRotatorTurnsAboutItsOwnAxes) {
    GameObject* go = MakeUiObject("spinner");
    const Quat tilted = Quat::Euler({90, 0, 0});
    go->transform.localRotation = tilted;
    // Degrees per second about each axis.
    go->AddComponent<AutoRotator>()->speed = {0, 0, 45};
    Step(120);  // two seconds: 90 degrees about its own z
    // Multiplying on the right turns about the object's own axes, on the left about the parent's.
    // The object is tilted first because without a tilt both products would be equal; the second
    // check rules out the parent's axes.
    EXPECT_LT(Quat::Angle(go->transform.localRotation, tilted * Quat::Euler({0, 0, 90})), 0.05f);
    EXPECT_GT(Quat::Angle(go->transform.localRotation, Quat::Euler({0, 0, 90}) * tilted), 45.0f);
}

TEST_F(MotionTest, ParallaxMovesThePivotAgainstTheTiltWithinItsLimit) {
    Input& input = Input::Current();
    // Must be on before the readings are pushed; otherwise the device reads level.
    input.gyroEnabled = true;
    GameObject* go = MakeUiObject("layer", {500, 800});
    auto* parallax = go->AddComponent<ParallaxTest>();
    RectTransform* rect = go->GetComponent<RectTransform>();

    // The pivot expected after the reading has been applied on top of the earlier ones, so the
    // order of the rows matters.
    struct Reading {
        Quat attitude;
        Vec2 pivot;
    };
    // Width 500 and speed 1: the pivot stays within 0.2 of the centre.
    const Reading readings[] = {
        {{0.3f, -0.2f, 0, 0.93f}, {0.504f, 0.506f}},  // (0.2, 0.3) x 0.02
        {{0.3f, -0.2f, 0, 0.93f}, {0.504f, 0.506f}},  // the same reading: no change
        {{0.1f, 0.1f, 0, 0.99f}, {0.498f, 0.502f}},   // moved by (-0.3, -0.2) x 0.02
        {{-30, 30, 0, 1}, {0.3f, 0.3f}},              // far: clamped
        {{-30, 30, 0, 1}, {0.3f, 0.3f}},
    };
    for (const Reading& r : readings) {
        input.PushGyro(r.attitude);
        Step();
        EXPECT_NEAR(rect->pivot.x, r.pivot.x, 1e-5);
        EXPECT_NEAR(rect->pivot.y, r.pivot.y, 1e-5);
    }
    EXPECT_EQ(parallax->rectTransform, rect);
    EXPECT_FLOAT_EQ(parallax->pivotDelta, 0.2f);
    // The offset keeps the last reading as (-y, x), unclamped: attitude (-30, 30) gives (-30,
    // -30). Only the pivot is limited.
    EXPECT_FLOAT_EQ(parallax->offset.x, -30);
    EXPECT_FLOAT_EQ(parallax->offset.y, -30);
}

TEST_F(MotionTest, ParallaxStaysCentredWithoutAGyroscope) {
    GameObject* go = MakeUiObject("layer", {500, 800});
    go->AddComponent<ParallaxTest>();
    Input::Current().PushGyro({0.3f, -0.2f, 0, 0.93f});  // not enabled: the device reads level
    Step(5);
    EXPECT_EQ(go->GetComponent<RectTransform>()->pivot, (Vec2{0.5f, 0.5f}));
}

// ---- grid fitter ----

class GridSizeFitterTest : public VisualFixture {
protected:
    // The grid of the latest Make call.
    GridLayoutGroup* grid = nullptr;

    GridSizeFitter* Make(GridLayoutGroup::Constraint constraint, int count, Vec2 size = {400, 300}) {
        Engine::BuildScope scope(engine);
        GameObject* go = MakeUiObject("grid", size);
        grid = go->AddComponent<GridLayoutGroup>();
        // A size that no case computes, so an untouched cell can be told from a fitted one.
        grid->cellSize = {7, 9};
        auto* fitter = go->AddComponent<GridSizeFitter>();
        fitter->constraint = constraint;
        fitter->constraintCount = count;
        return fitter;
    }
};

TEST_F(GridSizeFitterTest, SquareCellsFillTheFixedDimension) {
    using C = GridLayoutGroup::Constraint;
    struct Case {
        C constraint;
        int count;
        Vec2 cell;
    };
    // The fixed dimension divided by the count gives both sides of the cell: 400 / 5 = 80 for five
    // columns.
    const Case cases[] = {
        {C::FixedColumnCount, 4, {100, 100}},  // 400 wide
        {C::FixedRowCount, 3, {100, 100}},     // 300 high
        {C::FixedColumnCount, 5, {80, 80}},
        {C::FixedRowCount, 0, {300, 300}},  // no count counts as one
        {C::Flexible, 4, {7, 9}},           // the cells are left alone
    };
    for (const Case& c : cases) {
        Make(c.constraint, c.count);
        EXPECT_EQ(grid->constraint, c.constraint);
        // The grid gets the count as given, even 0; only the division treats it as one.
        EXPECT_EQ(grid->constraintCount, c.count);
        EXPECT_EQ(grid->cellSize, c.cell) << int(c.constraint) << " " << c.count;
    }
}

TEST_F(GridSizeFitterTest, WritingTheSettingsReloadsAndTheGridLaysOutSquares) {
    GridSizeFitter* fitter = Make(GridLayoutGroup::Constraint::Flexible, 4);
    // Eight cells make two full rows of four.
    for (int i = 0; i < 8; ++i) {
        GameObject* child = engine.CreateObject("cell", &grid->gameObject());
        child->AddComponent<RectTransform>();
    }
    // The setters refit at once, with no Step between the call and the check.
    fitter->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    EXPECT_EQ(grid->cellSize, (Vec2{100, 100}));
    fitter->SetConstraintCount(8);
    EXPECT_EQ(grid->cellSize, (Vec2{50, 50}));
    fitter->SetConstraintCount(4);
    grid->LayoutNow();
    EXPECT_EQ(grid->Columns(), 4);
    EXPECT_EQ(grid->Rows(), 2);
    for (GameObject* child : grid->gameObject().Children())
        EXPECT_EQ(child->GetComponent<RectTransform>()->Size(), (Vec2{100, 100}));
}

TEST_F(GridSizeFitterTest, WithoutAGridItWarns) {
    // Capturing starts before the component exists, so a warning from adding it or from the setter
    // is caught.
    LogCapture log;
    GameObject* go = MakeUiObject("no grid");
    go->AddComponent<GridSizeFitter>()->SetConstraintCount(3);
    EXPECT_TRUE(log.Contains("no grid layout group"));
}

// ---- housekeeping ----

class HousekeepingTest : public VisualFixture {
protected:
    // The quit handler is static and outlives the test, while the lambda installed below refers to
    // a local counter. It must not carry over into another test.
    void TearDown() override { AndroidBackButton::ResetProcessState(); }
};

TEST_F(HousekeepingTest, BackKeyQuitsOncePerPress) {
    int quits = 0;
    AndroidBackButton::quitApplication = [&quits] { ++quits; };
    auto* back = MakeUiObject("back")->AddComponent<AndroidBackButton>();
    Input& input = Input::Current();
    // One frame of input and the running total of quits after it; a null key pushes no event.
    struct Frame {
        const char* key;
        InputAction action;
        int quits;
    };
    const Frame frames[] = {
        {"return", InputAction::Down, 0},                                   // another key
        {"escape", InputAction::Down, 1}, {nullptr, InputAction::Move, 1},  // held
        {"escape", InputAction::Up, 1},   {"escape", InputAction::Down, 2},
    };
    for (const Frame& f : frames) {
        if (f.key) input.PushKey(f.action, f.key);
        Step();
        EXPECT_EQ(quits, f.quits) << (f.key ? f.key : "held");
    }
    // Released first, so that the next Down is a fresh press and only the disabled component can
    // explain the unchanged count.
    input.PushKey(InputAction::Up, "escape");
    back->SetEnabled(false);
    Step();
    input.PushKey(InputAction::Down, "escape");
    Step();
    EXPECT_EQ(quits, 2);  // switched off: no per-frame check
}

TEST_F(HousekeepingTest, BackKeyWithoutAnInstalledQuitOnlyLogs) {
    LogCapture log;
    MakeUiObject("back")->AddComponent<AndroidBackButton>();
    Input::Current().PushKey(InputAction::Down, "escape");
    Step();
    EXPECT_TRUE(log.Contains("quit"));
}

TEST_F(HousekeepingTest, MultiTouchAndFrameRateSettings) {
    // If this were already off, the check after adding the component would prove nothing.
    ASSERT_TRUE(Input::Current().multiTouchEnabled);
    MakeUiObject("touch")->AddComponent<DisableMultiTouch>();
    EXPECT_FALSE(Input::Current().multiTouchEnabled);

    EXPECT_EQ(engine.targetFrameRate, 60);
    {
        // Lets 30 be stored before the component applies its rate.
        Engine::BuildScope scope(engine);
        MakeUiObject("fps")->AddComponent<SetTargetFrameRate>()->targetFrameRate = 30;
    }
    EXPECT_EQ(engine.targetFrameRate, 30);
}

TEST_F(HousekeepingTest, EnableEventOnEveryEnableStartEventOnce) {
    int enables = 0, starts = 0;
    OnEnableEvent* onEnable = nullptr;
    GameObject* go = nullptr;
    {
        Engine::BuildScope scope(engine);
        go = MakeUiObject("events");
        onEnable = go->AddComponent<OnEnableEvent>();
        // Subscribing after AddComponent still catches the first enable, because the scope holds
        // it back.
        onEnable->onEnableEvent.SubscribeUnbound([&enables] { ++enables; });
        go->AddComponent<OnStartEvent>()->onStartEvent.SubscribeUnbound([&starts] { ++starts; });
    }
    EXPECT_EQ(enables, 1);
    // Start waits for the first frame, unlike enable.
    EXPECT_EQ(starts, 0);
    Step();
    EXPECT_EQ(starts, 1);
    // Reactivating the object is the second enable, and switching the component back on is the
    // third.
    go->SetActive(false);
    go->SetActive(true);
    onEnable->SetEnabled(false);
    onEnable->SetEnabled(true);
    Step(3);
    EXPECT_EQ(enables, 3);
    EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace tess::test
