/*
 * Turns queued raw pointer, touch, key and gyro events into the input state of a frame. The Push
 * methods only append to a queue; BeginFrame clears the last frame's edges and takes the queue
 * over, then repeated ApplyNext calls change the state event by event and hand back pointer
 * changes for dispatch. Mouse and touch compete for one primary pointer, and whichever pressed it
 * first owns it until its own release. Queries read whatever the events applied so far have left,
 * so their answers can change between two ApplyNext calls.
 */
#include "platform/ui/Input.h"

#include <algorithm>
#include <cctype>

#include "platform/core/ServiceContext.h"
#include "platform/ui/EventSystem.h"

namespace tess {

namespace {

Input& Standalone() { return ServiceContext::Current().Get<Input>(); }

std::string KeyName(std::string_view name) {
    std::string out(name);
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which bytes above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Has(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), KeyName(name)) != list.end();
}

}  // namespace

Input& Input::Current() {
    if (EventSystem* system = EventSystem::Current()) return system->input();
    return Standalone();
}

void Input::ResetStandalone() {
    // Assigning a new value in place also drops queued events, held keys and the screen mapping.
    Standalone() = Input();
}

void Input::PushPointer(InputAction action, Vec2 screenPosition) {
    InputEvent e;
    e.kind = InputEvent::Kind::Pointer;
    e.action = action;
    e.position = screenPosition;
    Push(std::move(e));
}

void Input::PushKey(InputAction action, std::string_view name) {
    if (action == InputAction::Move) return;
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.action = action;
    e.key = KeyName(name);
    Push(std::move(e));
}

void Input::PushTouch(int fingerId, InputAction action, Vec2 screenPosition) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.action = action;
    e.fingerId = fingerId;
    e.position = screenPosition;
    Push(std::move(e));
}

void Input::PushGyro(Quat attitude) {
    InputEvent e;
    e.kind = InputEvent::Kind::Gyro;
    e.attitude = attitude;
    Push(std::move(e));
}

void Input::Push(InputEvent event) {
    if (event.kind == InputEvent::Kind::Key) {
        // Callers may hand over an event without going through PushKey, and the key lists are
        // compared exactly, so the name is lowered here too.
        event.key = KeyName(event.key);
        // A character key while a field has the keyboard: the field gets it as text.
        if (textInputActive_ && event.key.size() == 1) return;
    }
    queue_.push_back(std::move(event));
}

void Input::PushText(std::string_view utf8) {
    // A piece that does not fit is dropped whole, so no UTF-8 sequence is cut. With 4090 bytes
    // waiting, 10 more are refused, but a later 6 still fit.
    if (pendingText_.size() + utf8.size() > MaxPendingText) return;
    pendingText_.append(utf8);
}

// A press and release applied in one frame leave this false while both edge queries are true.
bool Input::GetMouseButton(int button) const {
    return button == 0 && pressed_;
}
bool Input::GetMouseButtonDown(int button) const {
    return button == 0 && downEdge_;
}
bool Input::GetMouseButtonUp(int button) const {
    return button == 0 && upEdge_;
}

bool Input::GetKey(std::string_view name) const {
    return Has(held_, name);
}
bool Input::GetKeyDown(std::string_view name) const {
    return Has(keysDown_, name);
}
bool Input::GetKeyUp(std::string_view name) const {
    return Has(keysUp_, name);
}

Touch Input::GetTouch(int index) const {
    // An index out of range gives a default Touch with finger 0, which looks like a real one, so
    // check TouchCount first.
    if (index < 0 || index >= TouchCount()) return {};
    const Finger& f = touches_[static_cast<size_t>(index)];
    return {f.fingerId, f.position, f.phase};
}

Vec2 Input::ScreenToReference(Vec2 screen) const {
    return mapping_.screenToReference ? mapping_.screenToReference(screen) : screen;
}

Vec2 Input::ReferenceToScreen(Vec2 reference) const {
    return mapping_.referenceToScreen ? mapping_.referenceToScreen(reference) : reference;
}

void Input::BeginFrame() {
    downEdge_ = upEdge_ = false;
    keysDown_.clear();
    keysUp_.clear();
    for (Finger& f : touches_) f.phase = TouchPhase::Stationary;
    // Events pushed while this frame runs (by a handler or a bot) wait for the next one.
    frameEvents_.clear();
    frameEvents_.swap(queue_);
    next_ = 0;
    typed_.clear();
    typed_.swap(pendingText_);
}

std::optional<PointerChange> Input::ApplyNext() {
    // Stops at each pointer change so the caller can dispatch it before later events alter the
    // state. For a key press, pointer Down and pointer Up, the first call applies the key and
    // returns Down, the second returns Up, the third nothing.
    while (next_ < frameEvents_.size()) {
        const InputEvent& e = frameEvents_[next_++];
        switch (e.kind) {
            case InputEvent::Kind::Pointer:
                if (auto change = ApplyPointer(e)) return change;
                break;
            case InputEvent::Kind::Touch:
                if (auto change = ApplyTouch(e)) return change;
                break;
            case InputEvent::Kind::Key:
                ApplyKey(e);
                break;
            case InputEvent::Kind::Gyro:
                attitude_ = e.attitude;
                break;
        }
    }
    return std::nullopt;
}

void Input::ApplyAll() {
    BeginFrame();
    while (ApplyNext()) {
    }
}

// The one place that changes pressed_ and pressSource_, which keeps the source at None exactly
// while nothing is pressed.
PointerChange Input::PrimaryChange(InputAction action, Vec2 position, bool touch) {
    pointerPosition_ = position;
    if (action == InputAction::Down) {
        pressed_ = true;
        downEdge_ = true;
        pressSource_ = touch ? Source::Touch : Source::Mouse;
    } else if (action == InputAction::Up) {
        pressed_ = false;
        upEdge_ = true;
        pressSource_ = Source::None;
    }
    return {0, action, position, touch};
}

std::optional<PointerChange> Input::ApplyPointer(const InputEvent& e) {
    InputAction action = e.action;
    // A repeated press or a release that does not end a mouse press only moves the pointer.
    if (action == InputAction::Down && pressed_) action = InputAction::Move;
    if (action == InputAction::Up && pressSource_ != Source::Mouse) action = InputAction::Move;
    // A mouse Down or Up during a touch press has become a Move by now, so it ends here and cannot
    // end that press.
    if (action == InputAction::Move && pressSource_ == Source::Touch) {
        pointerPosition_ = e.position;  // the touch owns the primary pointer; nothing to dispatch
        return std::nullopt;
    }
    return PrimaryChange(action, e.position, false);
}

Input::Finger* Input::FindFinger(int fingerId) {
    for (Finger& f : touches_)
        if (f.fingerId == fingerId) return &f;
    return nullptr;
}

int Input::FreeSecondaryPointer() const {
    // Takes the lowest free id from 1 up: with 1 and 3 in use the result is 2.
    for (int id = 1;; ++id) {
        bool used =
            std::any_of(touches_.begin(), touches_.end(), [id](const Finger& f) { return f.pointer == id; });
        if (!used) return id;
    }
}

std::optional<PointerChange> Input::ApplyTouch(const InputEvent& e) {
    auto ignored = std::find(ignoredFingers_.begin(), ignoredFingers_.end(), e.fingerId);
    if (ignored != ignoredFingers_.end()) {
        // The entry stays until the finger lifts, so a repeated Down from it cannot start a press
        // once the first finger is gone.
        if (e.action == InputAction::Up) ignoredFingers_.erase(ignored);
        return std::nullopt;
    }
    Finger* finger = FindFinger(e.fingerId);
    if (!finger) {
        if (e.action != InputAction::Down) return std::nullopt;  // a finger we never saw go down
        int pointer = 0;
        // Primary goes to a finger landing while nothing is pressed. If finger A (0) lifts while B
        // (1) stays, a new finger C gets 0 and B keeps 1.
        if (pressed_) {
            if (!multiTouchEnabled) {
                ignoredFingers_.push_back(e.fingerId);
                return std::nullopt;
            }
            pointer = FreeSecondaryPointer();
        }
        touches_.push_back({e.fingerId, pointer, e.position, TouchPhase::Began});
        if (pointer == 0) return PrimaryChange(InputAction::Down, e.position, true);
        return PointerChange{pointer, InputAction::Down, e.position, true};
    }

    // Copied now because the erase below leaves finger dangling.
    const int pointer = finger->pointer;
    InputAction action = e.action == InputAction::Down ? InputAction::Move : e.action;
    if (action == InputAction::Up) {
        std::erase_if(touches_, [&](const Finger& f) { return f.fingerId == e.fingerId; });
    } else {
        finger->position = e.position;
        // A finger that lands and moves in one frame stays Began, so its start is not hidden.
        if (finger->phase != TouchPhase::Began) finger->phase = TouchPhase::Moved;
    }
    if (pointer == 0) return PrimaryChange(action, e.position, true);
    return PointerChange{pointer, action, e.position, true};
}

void Input::ApplyKey(const InputEvent& e) {
    auto it = std::find(held_.begin(), held_.end(), e.key);
    if (e.action == InputAction::Down) {
        if (it != held_.end()) return;  // auto-repeat: no new edge
        held_.push_back(e.key);
        keysDown_.push_back(e.key);
    } else if (e.action == InputAction::Up) {
        // A release is reported even without a press seen (the key may have gone down before focus).
        if (it != held_.end()) held_.erase(it);
        // Releases are not filtered by held_ as presses are, so this check keeps a repeated one
        // from being listed twice.
        if (std::find(keysUp_.begin(), keysUp_.end(), e.key) == keysUp_.end()) keysUp_.push_back(e.key);
    }
}

}  // namespace tess
