/*
 * Feeds raw key, pointer, touch and gyro events into an Input and checks what code reading it
 * during a frame sees. Events pushed between frames wait in a queue until Step() runs the next
 * one, so the usual order is push, step, then assert. Held state and position carry over from
 * frame to frame, while down and up edges last for one. The last test works without the fixture
 * and follows which Input is current as engines and event systems come and go.
 */
#include <gtest/gtest.h>

#include "EventTestKit.h"

namespace tess::test::events {
namespace {

using Journal = std::vector<std::string>;

// Reads the input as a behaviour sees it during its per-frame call.
class KeyWatcher : public Behaviour {
public:
    // One entry per Update call, with a column each for down, held and up, so a whole run can be
    // compared as one list.
    std::vector<std::string> seen;
    void Update() override {
        const Input& in = Input::Current();
        seen.push_back(std::string(in.GetKeyDown("u") ? "D" : "-") + (in.GetKey("u") ? "H" : "-") +
                       (in.GetKeyUp("u") ? "U" : "-"));
    }
};

class InputTest : public UiFixture {};

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
    auto* watcher = Spawn<KeyWatcher>();
    Step();                                 // first frame: Start, then the first Update
    input.PushKey(InputAction::Down, "U");  // names are not case-sensitive
    Step();
    Step();
    input.PushKey(InputAction::Down, "u");  // auto-repeat: no second edge
    Step();
    input.PushKey(InputAction::Up, "u");
    Step();
    Step();
    input.PushKey(InputAction::Down, "u");  // a tap inside one frame
    input.PushKey(InputAction::Up, "u");
    Step();
    Step();
    // One entry for each of the eight steps. The tap gives "D-U": both edges are reported, but
    // held is already false because it shows the state after all of the frame's events.
    EXPECT_EQ(watcher->seen, (Journal{"---", "DH-", "-H-", "-H-", "--U", "---", "D-U", "---"}));
    EXPECT_FALSE(input.GetKeyDown("escape"));
}

TEST_F(InputTest, PrimaryButtonEdgesAndPosition) {
    struct Frame {
        std::vector<InputEvent> events;
        bool held, down, up;
        Vec2 position;
    };
    auto pointer = [](InputAction a, Vec2 p) {
        InputEvent e;
        e.action = a;
        e.position = p;
        return e;
    };
    auto touch = [](int finger, InputAction a, Vec2 p) {
        InputEvent e;
        e.kind = InputEvent::Kind::Touch;
        e.fingerId = finger;
        e.action = a;
        e.position = p;
        return e;
    };
    // The rows run in order on one input, so each depends on the state the earlier ones left. The
    // empty third row shows that held and position persist without events. A press and release at
    // {1, 1} and {2, 2} in one frame report both edges and the last position.
    const std::vector<Frame> frames = {
        {{pointer(InputAction::Move, {10, 20})}, false, false, false, {10, 20}},
        {{pointer(InputAction::Down, {11, 21})}, true, true, false, {11, 21}},
        {{}, true, false, false, {11, 21}},
        {{pointer(InputAction::Down, {12, 22})},
         true,
         false,
         false,
         {12, 22}},  // a repeated press only moves
        {{pointer(InputAction::Up, {13, 23})}, false, false, true, {13, 23}},
        {{pointer(InputAction::Down, {1, 1}), pointer(InputAction::Up, {2, 2})}, false, true, true, {2, 2}},
        // The first touch is the same primary pointer.
        {{touch(4, InputAction::Down, {50, 60})}, true, true, false, {50, 60}},
        {{touch(4, InputAction::Move, {55, 65})}, true, false, false, {55, 65}},
        {{touch(4, InputAction::Up, {56, 66})}, false, false, true, {56, 66}},
        {{}, false, false, false, {56, 66}},
    };
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(n++));
        for (const InputEvent& e : f.events) input.Push(e);
        Step();
        EXPECT_EQ(input.GetMouseButton(0), f.held);
        EXPECT_EQ(input.GetMouseButtonDown(0), f.down);
        EXPECT_EQ(input.GetMouseButtonUp(0), f.up);
        EXPECT_EQ(input.MousePosition(), f.position);
        EXPECT_FALSE(input.GetMouseButton(1));
        // The frame's event list keeps events that change no edge, so the repeated press still
        // counts as one.
        EXPECT_EQ(input.FrameEvents().size(), f.events.size());
    }
}

TEST_F(InputTest, MultiTouchSwitch) {
    input.PushTouch(1, InputAction::Down, {100, 100});
    input.PushTouch(2, InputAction::Down, {200, 200});
    Step();
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 1);
    EXPECT_EQ(input.GetTouch(1).fingerId, 2);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
    input.PushTouch(2, InputAction::Move, {210, 200});
    Step();
    // Finger 1 sent nothing this frame, yet stays listed as Stationary; only a lift removes a
    // touch.
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Moved);
    input.PushTouch(1, InputAction::Up, {100, 100});
    input.PushTouch(2, InputAction::Up, {210, 200});
    Step();
    EXPECT_EQ(input.TouchCount(), 0);

    input.multiTouchEnabled = false;
    input.PushTouch(1, InputAction::Down, {100, 100});
    input.PushTouch(2, InputAction::Down, {200, 200});
    Step();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 1);
    // The ignored finger stays ignored after the first lifts, until it lifts itself.
    input.PushTouch(1, InputAction::Up, {100, 100});
    // Finger 2 is still down but not counted, so its move to {300, 300} must not drag the primary
    // position away from {100, 100}, where finger 1 lifted.
    input.PushTouch(2, InputAction::Move, {300, 300});
    Step();
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_EQ(input.MousePosition(), (Vec2{100, 100}));
    input.PushTouch(2, InputAction::Up, {300, 300});
    input.PushTouch(3, InputAction::Down, {400, 400});
    Step();
    EXPECT_EQ(input.TouchCount(), 1);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
}

TEST_F(InputTest, ScreenMappingTurnsScreenPixelsIntoReferencePixels) {
    // A window half the reference size, letterboxed 30 pixels from the left.
    input.SetScreenMapping({[](Vec2 s) {
                                // The two functions must be inverses. Screen {330, 300} becomes
                                // {(330 - 30) * 2, 300 * 2} = {600, 600}, and {600, 600} maps back
                                // to {330, 300}.
                                return Vec2{(s.x - 30) * 2, s.y * 2};
                            },
                            [](Vec2 r) {
                                return Vec2{r.x / 2 + 30, r.y / 2};
                            }});
    // The quad covers 580 to 620 on both axes, so the unmapped point {330, 300} would miss it and
    // the journal would stay empty.
    auto* quad = AddQuad("quad", {600, 600}, {40, 40});
    Record(&quad->gameObject(), "quad");
    input.PushPointer(InputAction::Down, {330, 300});
    input.PushPointer(InputAction::Up, {330, 300});
    Step();
    EXPECT_EQ(TakeJournal(), (Journal{"quad enter", "quad down", "quad up", "quad click"}));
    const PointerEventData* data = events.Pointer();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->position, (Vec2{600, 600}));
    EXPECT_EQ(data->screenPosition, (Vec2{330, 300}));
    EXPECT_EQ(data->worldPosition.XY(), Canvas::ReferenceToWorld({600, 600}));
    EXPECT_EQ(input.ReferenceToScreen({600, 600}), (Vec2{330, 300}));
}

TEST_F(InputTest, EventsPushedDuringAFrameWaitForTheNext) {
    auto* quad = AddQuad("quad", {300, 300}, {100, 100});
    auto* rec = Record(&quad->gameObject(), "quad");
    // The handler runs while a frame's events are being dispatched. Its key goes into the queue
    // for the following frame, which is why one event is pending after the first step.
    rec->onDown = [this](PointerEventData&) { input.PushKey(InputAction::Down, "space"); };
    Down({300, 300});
    Step();
    EXPECT_FALSE(input.GetKeyDown("space"));
    EXPECT_EQ(input.PendingCount(), 1u);
    Step();
    EXPECT_TRUE(input.GetKeyDown("space"));
}

TEST_F(InputTest, GyroReadsLevelUnlessEnabled) {
    const Quat tilted = Quat::Euler({10, 20, 0});
    input.PushGyro(tilted);
    Step();
    EXPECT_EQ(input.GyroAttitude(), Quat::Identity());
    // The sample pushed while the gyro was off was kept, so switching it on exposes the tilt at
    // once, with no further push or step.
    input.gyroEnabled = true;
    EXPECT_EQ(input.GyroAttitude(), tilted);
}

TEST(InputCurrentTest, BoundToTheCurrentEnginesEventSystem) {
    Input::ResetStandalone();
    Input& standalone = Input::Current();
    // Marks the standalone input, so that the default value read from the event system's input
    // further down proves it is a different object.
    standalone.multiTouchEnabled = false;
    {
        Engine engine;
        EXPECT_EQ(&Input::Current(), &standalone);  // no event system yet
        {
            EventSystem events(engine);
            EXPECT_EQ(EventSystem::Current(), &events);
            EXPECT_EQ(&Input::Current(), &events.input());
            EXPECT_TRUE(Input::Current().multiTouchEnabled);
            {
                Engine other;  // a newer engine without an event system is current now
                EXPECT_EQ(EventSystem::Current(), nullptr);
            }
            EXPECT_EQ(EventSystem::Current(), &events);
        }
        EXPECT_EQ(EventSystem::Current(), nullptr);
    }
    // Clears the changed flag so that it cannot leak into later tests through the shared
    // standalone input.
    Input::ResetStandalone();
    EXPECT_TRUE(Input::Current().multiTouchEnabled);
}

}  // namespace
}  // namespace tess::test::events
