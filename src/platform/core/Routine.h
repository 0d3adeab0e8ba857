#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/SmallBlockPool.h"
#include "platform/core/StdCompat.h"

namespace tess {

// A scene object or component a routine can be tied to (see Routine).
template <class T>
concept TieableObject = requires { sizeof(T); } && std::derived_from<T, Object>;

// What a suspended routine is waiting for.
struct RoutineWait {
    enum class Kind : uint8_t { None, NextFrame, Seconds, Until, While, Child };
    Kind kind = Kind::None;
    int64_t frame = 0;     // frame in which the wait began
    double resumeAt = 0;   // Seconds: first game time at which it may resume
    // Until / While: owned by the wait object in the waiting routine's frame, which outlives the wait.
    const std::function<bool()>* predicate = nullptr;
};

// A frame routine: a C++20 coroutine resumed by the engine's frame loop. Created suspended; it runs
// when started on a behaviour (Behaviour::StartCoroutine) or when another routine awaits it.
// Move-only; owns its coroutine frame (and, through it, the frame of any routine it awaits).
//
// A routine that is a member function of a scene object or component (`Routine Piece::Fly()`) is tied to
// that object: once the object is gone the routine is stopped instead of resumed, whichever behaviour
// runs it. The promise receives the object as the coroutine's first argument; a free or static routine
// whose first parameter is a reference to one is tied to it the same way.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::coroutine_handle<promise_type> child{};   // routine being awaited
        std::coroutine_handle<promise_type> parent{};  // routine awaiting this one
        Handle<const Object> tie;                      // the object whose code this is, if any
        const bool* stopRequested = nullptr;           // the started routine's, shared down its chain

        promise_type() = default;
        // Self may come deduced as a reference type (GCC 12 does so for the object of a member coroutine),
        // and a coroutine lambda's own closure type is still incomplete here.
        template <class Self, class... Args>
            requires TieableObject<std::remove_cvref_t<Self>>
        explicit promise_type(Self& self, Args&...) : tie(&self) {}

        // Frames come from the routine pool: starting a routine costs no heap call in steady play.
        static void* operator new(size_t size) { return SmallBlockPool::Allocate(size); }
        static void operator delete(void* p, size_t size) noexcept { SmallBlockPool::Free(p, size); }

        // False once the object this routine belongs to has been freed.
        bool TieAlive() const { return !tie.Address() || tie.IsAlive(); }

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
    // False when the object of this routine, or of one it awaits, is gone.
    bool TiesAlive() const {
        for (HandleType h = h_; h; h = h.promise().child)
            if (!h.promise().TieAlive()) return false;
        return true;
    }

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

// Predicate waits. The wait object owns its predicate and lives in the waiting routine's frame:
//
//     WaitUntil arrived([request] { return request->Done(); });
//     co_await arrived;
//
// `co_await WaitUntil(...)` does not compile. GCC 12 destroys the temporaries of a co_await expression
// twice, which corrupts whatever a capturing predicate owns; a named wait has no such temporaries, and
// the awaiter made from it is a plain pointer.
class PredicateWait {
public:
    enum class Sense : uint8_t { Until, While };

    struct Awaiter {
        const PredicateWait* wait;
        bool await_ready() const { return wait->Holds() == (wait->sense_ == Sense::Until); }
        void await_suspend(Routine::HandleType h) const;
        void await_resume() const noexcept {}
    };

    PredicateWait(const PredicateWait&) = delete;
    PredicateWait& operator=(const PredicateWait&) = delete;

    Awaiter operator co_await() & { return Awaiter{this}; }
    Awaiter operator co_await() && = delete;  // name the wait first (see above)

protected:
    PredicateWait(Sense sense, std::function<bool()> predicate) : predicate_(std::move(predicate)), sense_(sense) {}
    ~PredicateWait() = default;

private:
    bool Holds() const { return predicate_(); }
    std::function<bool()> predicate_;
    Sense sense_;
};

// Goes on at once if the predicate already holds, otherwise in the first frame it holds.
class WaitUntil : public PredicateWait {
public:
    explicit WaitUntil(std::function<bool()> predicate) : PredicateWait(Sense::Until, std::move(predicate)) {}
};

// Goes on at once if the predicate is already false, otherwise in the first frame it is false.
class WaitWhile : public PredicateWait {
public:
    explicit WaitWhile(std::function<bool()> predicate) : PredicateWait(Sense::While, std::move(predicate)) {}
};

class Behaviour;
struct RoutineSlot;

// A started routine's name, for StopCoroutine by name: a string literal, kept as given (so naming a
// routine costs no copy); anything else does not compile.
class RoutineName {
public:
    constexpr RoutineName() = default;
    consteval RoutineName(const char* text) : text_(text) {}
    constexpr const char* c_str() const { return text_; }

private:
    const char* text_ = "";
};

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
