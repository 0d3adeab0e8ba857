#pragma once

#include <memory>

#include "platform/core/SmallBlockPool.h"

namespace tess {

// Shared between an engine object and every handle to it; flips when the object is destroyed.
struct LifeToken {
    bool destroyed = false;
};

// Base of everything that lives in a scene (objects and their components).
class Object {
public:
    // The token and its shared count share one pooled block: objects come and go during play.
    Object() : token_(std::allocate_shared<LifeToken>(PoolAllocator<LifeToken>())) {}
    virtual ~Object() { token_->destroyed = true; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<LifeToken>& Token() const { return token_; }

private:
    std::shared_ptr<LifeToken> token_;
};

// A non-owning reference that reports whether its target still exists.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* target) : ptr_(target) {  // NOLINT: handles are made from pointers everywhere
        if (target) {
            token_ = target->Token();
            raw_ = target->Token().get();
        }
    }

    // Scene objects live on the game thread only, so a token that has not expired can be read in
    // place: no lock() and its two atomic count changes on every check.
    bool IsAlive() const { return raw_ && !token_.expired() && !raw_->destroyed; }
    T* Get() const { return IsAlive() ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return IsAlive(); }
    // Equal when made from the same object (or both empty). The life token tells two objects apart that
    // lived at the same address one after the other (a freed owner and the one that reused its memory).
    bool operator==(const Handle& o) const { return ptr_ == o.ptr_ && SameToken(o); }
    // The same, for a handle of another type to the same object; never true for empty handles.
    template <class U>
    bool SameObject(const Handle<U>& o) const {
        return ptr_ && ptr_ == o.Address() && SameToken(o);
    }
    // The address it was made from (even once the target is gone); for identity only, never to use.
    const void* Address() const { return ptr_; }
    const std::weak_ptr<LifeToken>& TokenRef() const { return token_; }
    void Reset() {
        ptr_ = nullptr;
        token_.reset();
        raw_ = nullptr;
    }

private:
    template <class U>
    bool SameToken(const Handle<U>& o) const {
        return !token_.owner_before(o.TokenRef()) && !o.TokenRef().owner_before(token_);
    }

    T* ptr_ = nullptr;
    std::weak_ptr<LifeToken> token_;
    const LifeToken* raw_ = nullptr;  // read only while token_ has not expired
};

}  // namespace tess
