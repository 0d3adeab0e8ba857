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

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
};

}  // namespace tess
