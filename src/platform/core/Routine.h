#pragma once

#include "platform/core/StdCompat.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace tess {

// What a suspended routine is waiting for.
struct RoutineWait {
    enum class Kind : uint8_t { None, NextFrame, Seconds, Until, While, Child };
    Kind kind = Kind::None;
    int64_t frame = 0;     // frame in which the wait began
    double resumeAt = 0;   // Seconds: first game time at which it may resume
    std::function<bool()> predicate;  // Until / While
};

// A frame routine: a C++20 coroutine resumed by the engine's frame loop. Created suspended; it runs
// when started on a behaviour (Behaviour::StartCoroutine) or when another routine awaits it.
// Move-only; owns its coroutine frame (and, through it, the frame of any routine it awaits).
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::coroutine_handle<promise_type> child{};   // routine being awaited
        std::coroutine_handle<promise_type> parent{};  // routine awaiting this one

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Failures are not propagated into the frame loop; a throwing routine is a programming error.
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using HandleType = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(h_); }
    bool Done() const { return !h_ || h_.done(); }
    HandleType RawHandle() const { return h_; }

    // Awaiting a routine runs it at once as part of the caller; the caller goes on in the same
    // frame if it ends without waiting, otherwise when it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    bool await_suspend(HandleType caller);
    void await_resume() const noexcept {}

private:
    explicit Routine(HandleType h) : h_(h) {}
    void Reset() {
        if (h_) {
            h_.destroy();
            h_ = {};
        }
    }
    HandleType h_{};
};

// Resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const;
    void await_resume() const noexcept {}
};

// Resume in the first frame whose game time is at least now + seconds.
struct WaitForSeconds {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const;
    void await_resume() const noexcept {}
};

// Goes on at once if the predicate already holds, otherwise in the first frame it holds.
// GCC 12 may destroy a temporary awaitable twice (write `WaitUntil w(...); co_await w;` when the
// predicate owns anything); the destructors leave the predicate empty so a second run is harmless.
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    ~WaitUntil() { predicate = nullptr; }
    WaitUntil(const WaitUntil&) = default;
    WaitUntil& operator=(const WaitUntil&) = default;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::HandleType h);
    void await_resume() const noexcept {}
};

// Goes on at once if the predicate is already false, otherwise in the first frame it is false.
struct WaitWhile {
    std::function<bool()> predicate;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    ~WaitWhile() { predicate = nullptr; }
    WaitWhile(const WaitWhile&) = default;
    WaitWhile& operator=(const WaitWhile&) = default;
    bool await_ready() const { return !predicate(); }
    void await_suspend(Routine::HandleType h);
    void await_resume() const noexcept {}
};

class Behaviour;
struct RoutineSlot;

// Observes a started routine; reports whether it is still running.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineSlot> slot) : slot_(std::move(slot)) {}
    bool IsRunning() const;
    // Stops the routine (and whatever it awaits) if it still runs.
    void Stop() const;
    std::shared_ptr<RoutineSlot> Lock() const { return slot_.lock(); }

private:
    std::weak_ptr<RoutineSlot> slot_;
};

}  // namespace tess
