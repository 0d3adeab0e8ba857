#pragma once

#include "platform/core/Object.h"

namespace tess {

class GameObject;
class Transform;
class Engine;

// Something attached to a scene object. Owned by its object.
class Component : public Object {
public:
    ~Component() override = default;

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
