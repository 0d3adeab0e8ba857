#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Quat.h"
#include "platform/core/Vec2.h"

namespace tess {

enum class InputAction : uint8_t { Down, Move, Up };

// One raw event as a driver (window backend, control protocol, replay, bot) hands it over. Positions
// are screen pixels, origin bottom left, y up.
struct InputEvent {
    enum class Kind : uint8_t { Pointer, Touch, Key, Gyro };
    Kind kind = Kind::Pointer;
    InputAction action = InputAction::Move;
    int fingerId = 0;  // Touch
    Vec2 position;     // Pointer, Touch
    std::string key;   // Key: lower-case name ("escape" is the back key, "u", "space", "return"...)
    Quat attitude;     // Gyro
};

// Screen pixels <-> reference pixels. The window backend installs its letterboxing; an empty function
// is the identity (headless runs use reference pixels as screen pixels).
struct ScreenMapping {
    std::function<Vec2(Vec2)> screenToReference;
    std::function<Vec2(Vec2)> referenceToScreen;
};

enum class TouchPhase : uint8_t { Began, Moved, Stationary };

struct Touch {
    int fingerId = 0;
    Vec2 position;  // screen pixels
    TouchPhase phase = TouchPhase::Stationary;
};

// A pointer change the event system dispatches: pointer 0 is the primary pointer (mouse or first
// touch), further counted fingers get 1, 2, ...
struct PointerChange {
    int pointer = 0;
    InputAction action = InputAction::Move;
    Vec2 screenPosition;
    bool touch = false;
};

// The input state of the frame. Drivers queue raw events at any time; they take effect at the start of
// the next frame, one after the other, so a press and a release queued for the same frame still make a
// click. Queries describe the frame being run.
class Input {
public:
    // The input of the current engine's event system; without one, a standalone instance that nothing
    // advances (tests reset it with ResetStandalone).
    static Input& Current();
    static void ResetStandalone();

    void PushPointer(InputAction action, Vec2 screenPosition);
    void PushKey(InputAction action, std::string_view name);  // Move is ignored
    void PushTouch(int fingerId, InputAction action, Vec2 screenPosition);
    void PushGyro(Quat attitude);
    void Push(InputEvent event);
    size_t PendingCount() const { return queue_.size(); }

    // Typed text (UTF-8, as the keyboard composed it) for the focused text field. It is not an input
    // event: it is never recorded into an input log (it may be a password) and no match depends on it.
    // At most MaxPendingText bytes wait for a frame; more is dropped.
    static constexpr size_t MaxPendingText = 4096;
    void PushText(std::string_view utf8);
    size_t PendingTextBytes() const { return pendingText_.size(); }
    const std::string& TypedText() const { return typed_; }  // typed since the last frame
    // A text field has the keyboard: character keys then arrive as text only, not as key events (so a
    // typed name or password reaches no key binding and no recording). Named keys (backspace, return,
    // escape...) still come through as keys.
    void SetTextInputActive(bool active) { textInputActive_ = active; }
    bool TextInputActive() const { return textInputActive_; }

    // Primary button (0) of the primary pointer; other buttons are never down.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;  // went down in this frame
    bool GetMouseButtonUp(int button) const;    // was released in this frame
    Vec2 MousePosition() const { return pointerPosition_; }

    bool GetKey(std::string_view name) const;
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;

    // When false only the first finger counts; later fingers are ignored until they lift.
    bool multiTouchEnabled = true;
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    Touch GetTouch(int index) const;

    // The device attitude; identity (level) unless a gyroscope is enabled and has reported.
    bool gyroEnabled = false;
    Quat GyroAttitude() const { return gyroEnabled ? attitude_ : Quat::Identity(); }

    void SetScreenMapping(ScreenMapping mapping) { mapping_ = std::move(mapping); }
    Vec2 ScreenToReference(Vec2 screen) const;
    Vec2 ReferenceToScreen(Vec2 reference) const;

    // Frame driving (the event system's input stage). BeginFrame clears the edges of the last frame and
    // takes the queued events; ApplyNext applies them in order and returns each pointer change.
    void BeginFrame();
    std::optional<PointerChange> ApplyNext();
    void ApplyAll();  // BeginFrame and every event, for drivers without an event system
    // Raw events applied in this frame, in order (for recording).
    const std::vector<InputEvent>& FrameEvents() const { return frameEvents_; }

private:
    enum class Source : uint8_t { None, Mouse, Touch };
    struct Finger {
        int fingerId;
        int pointer;  // 0 primary, >0 secondary
        Vec2 position;
        TouchPhase phase;
    };

    std::optional<PointerChange> ApplyPointer(const InputEvent& e);
    std::optional<PointerChange> ApplyTouch(const InputEvent& e);
    void ApplyKey(const InputEvent& e);
    Finger* FindFinger(int fingerId);
    int FreeSecondaryPointer() const;
    PointerChange PrimaryChange(InputAction action, Vec2 position, bool touch);

    std::vector<InputEvent> queue_;
    std::vector<InputEvent> frameEvents_;
    size_t next_ = 0;

    bool pressed_ = false;
    bool downEdge_ = false;
    bool upEdge_ = false;
    Source pressSource_ = Source::None;
    Vec2 pointerPosition_;

    std::vector<Finger> touches_;  // counted fingers, in order of arrival
    std::vector<int> ignoredFingers_;

    std::vector<std::string> held_;
    std::vector<std::string> keysDown_;
    std::vector<std::string> keysUp_;

    Quat attitude_;
    ScreenMapping mapping_;

    std::string pendingText_;
    std::string typed_;
    bool textInputActive_ = false;
};

}  // namespace tess
