#pragma once

#include <cstddef>
#include <new>

#include "platform/core/Object.h"
#include "platform/core/SmallBlockPool.h"

namespace tess {

class GameObject;
class Transform;
class Engine;

// Something attached to a scene object. Owned by its object.
class Component : public Object {
public:
    ~Component() override = default;

    // From the small-block pool: pieces and labels are built and freed during play. The virtual
    // destructor hands sized delete the size of the class being freed.
    static void* operator new(size_t size) { return SmallBlockPool::Allocate(size); }
    static void operator delete(void* p, size_t size) noexcept { SmallBlockPool::Free(p, size); }
    static void* operator new(size_t size, std::align_val_t a) { return ::operator new(size, a); }
    static void operator delete(void* p, size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }

    // Bits naming the engine's own component kinds, so hot walks (drawing, raycasts, component lookups)
    // can sort components without a dynamic_cast or a virtual call each.
    enum KindBits : unsigned { KindRect = 1u, KindGraphic = 2u, KindGroup = 4u, KindCanvas = 8u };
    unsigned Kind() const { return kind_; }
    bool IsBehaviour() const { return behaviour_; }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    // Whether a pointer raycast may hit this component. Objects count these over their subtree
    // (GameObject::RaycastTargetsInTree), so a raycast skips the subtrees that hold none.
    bool CountsAsRaycastTarget() const { return raycastTarget_; }

protected:
    explicit Component(unsigned kind = 0, bool behaviour = false) : kind_(kind), behaviour_(behaviour) {}
    void SetCountsAsRaycastTarget(bool on);

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
    bool raycastTarget_ = false;
    unsigned kind_;
    bool behaviour_;
};

// The kind that marks exactly the components that are a T, for the classes that have one: lookups of
// such a T compare kinds instead of casting. Specialised beside each of those classes.
template <class T>
inline constexpr unsigned KindOf = 0;

}  // namespace tess
