#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace tess {

// An event with one argument. Listeners run in the order they were added and are identified by their
// target and method (or by the function), so removing a listener made afresh for the same target and
// method removes the earlier one. A listener whose target is a scene object is skipped once that object
// is destroyed: the dot channels are process-wide and outlive every scene. Adding or removing listeners
// while the event is raised is safe; removed ones are not called, added ones run from the next raise.
template <class Arg>
class ArgEvent {
public:
    using Argument = Arg;
    // Small values by copy, everything else by reference.
    using Param = std::conditional_t<std::is_scalar_v<Arg>, Arg, const Arg&>;

    template <class T, class M>
    void AddListener(T* target, void (M::*method)(Param)) {
        static_assert(std::is_base_of_v<M, T>, "the method must belong to the target");
        M* self = target;
        Entry e;
        e.target = self;
        e.key = KeyOf(method);
        if constexpr (std::is_base_of_v<Object, T>) {
            e.owner = Handle<const Object>(target);
            e.bound = true;
        }
        e.call = MakeCall([self, method](Param arg) { (self->*method)(arg); });
        entries_.push_back(std::move(e));
    }
    void AddListener(void (*function)(Param)) {
        Entry e;
        e.key = KeyOf(function);
        e.call = MakeCall(function);
        entries_.push_back(std::move(e));
    }

    template <class T, class M>
    void RemoveListener(T* target, void (M::*method)(Param)) {
        M* self = target;
        Remove(self, KeyOf(method));
    }
    void RemoveListener(void (*function)(Param)) { Remove(nullptr, KeyOf(function)); }

    void RemoveAllListeners() {
        for (auto& e : entries_) e.removed = true;
        Compact();
    }

    void Invoke(Param arg) {
        ++raising_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (!Live(entries_[i])) continue;
            // Held by a shared handle, not copied (a copy of a bound method allocates): the listener may
            // add to the list (which can move it) or remove itself.
            const std::shared_ptr<const Call> call = entries_[i].call;
            (*call)(arg);
        }
        --raising_;
        Compact();
    }

    size_t ListenerCount() const {
        size_t n = 0;
        for (const auto& e : entries_)
            if (Live(e)) ++n;
        return n;
    }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    using Call = std::function<void(Param)>;
    struct Entry {
        const void* target = nullptr;
        Key key{};
        Handle<const Object> owner;
        bool bound = false;
        bool removed = false;
        std::shared_ptr<const Call> call;
    };
    template <class F>
    static std::shared_ptr<const Call> MakeCall(F f) {
        return std::make_shared<const Call>(std::move(f));
    }

    template <class F>
    static Key KeyOf(F f) {
        static_assert(sizeof(F) <= sizeof(Key));
        Key k{};
        std::memcpy(k.data(), &f, sizeof(F));
        return k;
    }
    static bool Live(const Entry& e) { return !e.removed && (!e.bound || e.owner.IsAlive()); }

    // Only live entries match: one left by a destroyed target is never taken for that of a new object
    // at the same address.
    void Remove(const void* target, const Key& key) {
        for (auto& e : entries_)
            if (Live(e) && e.target == target && e.key == key) {
                e.removed = true;
                break;
            }
        Compact();
    }
    void Compact() {
        if (raising_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !Live(e); });
    }

    std::vector<Entry> entries_;
    int raising_ = 0;
};

}  // namespace tess
