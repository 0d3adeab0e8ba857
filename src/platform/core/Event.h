#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"

namespace tess {

// How a listener takes an event's argument: small values by copy, everything else by reference.
template <class A>
using EventParam = std::conditional_t<std::is_scalar_v<A>, A, const A&>;

// An event with no argument (`Event`) or one (`EventOf<int>`); both follow the same rules.
//
// Listeners run in the order they were added. A listener is a method of a target, a free function, or
// a callback bound to an owner. A target or owner that is a scene object is held by a handle: once it is
// destroyed its listeners are skipped (the process-wide channels outlive every scene). Any other target,
// and a free function, is called until removed. Removal matches the target and method (or the function),
// so a listener made afresh for the same target and method removes the earlier one, and one left by a
// destroyed object is never taken for that of a new object at its address. Adding or removing listeners
// while the event is raised is safe: removed ones are not called, added ones run from the next raise.
template <class... Args>
    requires(sizeof...(Args) <= 1)
class EventOf {
public:
    // The argument as listeners take it (void without one).
    using Param = std::tuple_element_t<0, std::tuple<EventParam<Args>..., void>>;
    using Callback = std::function<void(EventParam<Args>...)>;

    template <class T, class M>
    void Subscribe(T* target, void (M::*method)(EventParam<Args>...)) {
        static_assert(std::is_base_of_v<M, T>, "the method must belong to the target");
        M* self = target;
        Entry e = ForTarget(target, self);
        e.key = KeyOf(method);
        e.call = MakeCall([self, method](EventParam<Args>... args) { (self->*method)(args...); });
        Add(std::move(e));
    }
    void Subscribe(void (*function)(EventParam<Args>...)) {
        Entry e;
        e.key = KeyOf(function);
        e.call = MakeCall(function);
        Add(std::move(e));
    }
    // A callback bound to an owner, removed with UnsubscribeAll(owner) or when the owner is destroyed.
    void Subscribe(const Object* owner, Callback callback) {
        Entry e = ForTarget(owner, owner);
        e.call = MakeCall(std::move(callback));
        Add(std::move(e));
    }
    // A callback bound to nothing: called until the event is cleared.
    void SubscribeUnbound(Callback callback) {
        Entry e;
        e.call = MakeCall(std::move(callback));
        Add(std::move(e));
    }

    template <class T, class M>
    void Unsubscribe(T* target, void (M::*method)(EventParam<Args>...)) {
        M* self = target;
        Remove(self, KeyOf(method), false);
    }
    void Unsubscribe(void (*function)(EventParam<Args>...)) { Remove(nullptr, KeyOf(function), false); }
    // Every listener of this owner or target.
    void UnsubscribeAll(const Object* owner) { Remove(owner, {}, true); }
    void Clear() {
        for (auto& e : entries_) e.removed = true;
        Compact();
    }

    void Invoke(EventParam<Args>... args) {
        ++raising_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (!Live(entries_[i])) continue;
            // Held by its shared handle, not copied (a copy of a bound method allocates): the listener
            // may add to the list (which can move it) or remove itself.
            const std::shared_ptr<const Callback> call = entries_[i].call;
            (*call)(args...);
        }
        --raising_;
        Compact();
    }

    size_t Count() const {
        size_t n = 0;
        for (const auto& e : entries_)
            if (Live(e)) ++n;
        return n;
    }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Entry {
        const void* target = nullptr;  // the address methods are called on (or the owner's), for matching
        const void* object = nullptr;  // the scene object behind it, if any, for UnsubscribeAll
        Key key{};
        Handle<const Object> owner;  // set when bound to a scene object
        bool bound = false;
        bool removed = false;
        std::shared_ptr<const Callback> call;
    };

    template <class T>
    static Entry ForTarget(T* target, const void* self) {
        Entry e;
        e.target = self;
        if constexpr (std::is_base_of_v<Object, T>) {
            e.owner = Handle<const Object>(target);
            e.object = e.owner.Address();
            e.bound = true;
        }
        return e;
    }
    template <class F>
    static std::shared_ptr<const Callback> MakeCall(F f) {
        return std::make_shared<const Callback>(std::move(f));
    }
    template <class F>
    static Key KeyOf(F f) {
        static_assert(sizeof(F) <= sizeof(Key));
        Key k{};
        std::memcpy(k.data(), &f, sizeof(F));
        return k;
    }
    static bool Live(const Entry& e) { return !e.removed && (!e.bound || e.owner.IsAlive()); }

    void Add(Entry e) {
        Compact();  // entries of destroyed owners go before the list grows
        entries_.push_back(std::move(e));
    }
    // Only live entries match: a live scene object at an address is the one that was subscribed there.
    void Remove(const void* target, const Key& key, bool all) {
        for (auto& e : entries_) {
            if (!Live(e)) continue;
            if (all ? (e.object == target && e.bound) : (e.target == target && e.key == key)) {
                e.removed = true;
                if (!all) break;
            }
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

using Event = EventOf<>;

}  // namespace tess
