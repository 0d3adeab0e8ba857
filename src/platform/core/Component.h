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

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
};

}  // namespace tess
