#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Object.h"

namespace tess {

// A parameterless event. Callbacks run in subscription order; each is bound to an owner and is skipped
// once that owner is destroyed. Subscribing or unsubscribing while the event is raised is safe: removed
// callbacks are not called, added ones run from the next raise on.
class Event {
public:
    template <class T>
    void Subscribe(T* owner, void (T::*method)()) {
        Entry e;
        e.owner = Handle<const Object>(owner);
        e.key = KeyOf(method);
        e.call = std::make_shared<const Call>([owner, method] { (owner->*method)(); });
        Add(std::move(e));
    }
    // A free callback bound to an owner; it can be removed with UnsubscribeAll(owner).
    void Subscribe(const Object* owner, std::function<void()> callback) {
        Entry e;
        e.owner = Handle<const Object>(owner);
        e.call = std::make_shared<const Call>(std::move(callback));
        Add(std::move(e));
    }
    // A callback that is not bound to any scene object (always called until removed).
    void SubscribeUnbound(std::function<void()> callback) {
        Entry e;
        e.unbound = true;
        e.call = std::make_shared<const Call>(std::move(callback));
        Add(std::move(e));
    }

    // Matches by owner handle, so an entry left by a destroyed owner is never taken for that of a new
    // object that reuses its address.
    template <class T>
    void Unsubscribe(T* owner, void (T::*method)()) {
        const Handle<const Object> who(owner);
        auto key = KeyOf(method);
        for (auto& e : entries_)
            if (!e.removed && !e.unbound && e.key == key && e.owner.SameObject(who)) {
                e.removed = true;
                break;
            }
        Compact();
    }
    void UnsubscribeAll(const Object* owner) {
        const Handle<const Object> who(owner);
        for (auto& e : entries_)
            if (!e.unbound && e.owner.SameObject(who)) e.removed = true;
        Compact();
    }
    void Clear() {
        for (auto& e : entries_) e.removed = true;
        Compact();
    }

    void Invoke() {
        ++raising_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            // Hold the callable by its shared handle (copying a bound method allocates): a callback
            // may unsubscribe or clear while it runs.
            if (entries_[i].removed) continue;
            if (!entries_[i].unbound && !entries_[i].owner.IsAlive()) continue;
            const std::shared_ptr<const Call> call = entries_[i].call;
            (*call)();
        }
        --raising_;
        Compact();
    }

    size_t Count() const {
        size_t n = 0;
        for (const auto& e : entries_)
            if (!e.removed && (e.unbound || e.owner.IsAlive())) ++n;
        return n;
    }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    using Call = std::function<void()>;
    struct Entry {
        Handle<const Object> owner;
        Key key{};
        std::shared_ptr<const Call> call;
        bool unbound = false;
        bool removed = false;
    };

    template <class M>
    static Key KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(Key));
        Key k{};
        std::memcpy(k.data(), &method, sizeof(M));
        return k;
    }
    void Add(Entry e) {
        Compact();  // entries of destroyed owners go before the list grows
        entries_.push_back(std::move(e));
    }
    void Compact() {
        if (raising_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return e.removed || (!e.unbound && !e.owner.IsAlive()); });
    }

    std::vector<Entry> entries_;
    int raising_ = 0;
};

}  // namespace tess
