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

    // Bits naming the engine's own component kinds, so hot walks (drawing, raycasts) can sort components
    // without a dynamic_cast each.
    enum KindBits : unsigned { KindRect = 1u, KindGraphic = 2u, KindGroup = 4u };
    virtual unsigned Kind() const { return 0; }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    // Whether a pointer raycast may hit this component. Objects count these over their subtree
    // (GameObject::RaycastTargetsInTree), so a raycast skips the subtrees that hold none.
    bool CountsAsRaycastTarget() const { return raycastTarget_; }

protected:
    void SetCountsAsRaycastTarget(bool on);

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
    bool raycastTarget_ = false;
};

}  // namespace tess
