#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace tess {

// Observes a transform through its object's handle, so a routine that keeps one across frames finds out
// that the object is gone instead of writing into freed memory. Made implicitly from a transform.
class TransformHandle {
public:
    TransformHandle() = default;
    TransformHandle(Transform& transform) : object_(&transform.gameObject()) {}  // NOLINT: implicit by design
    TransformHandle(Transform* transform) : object_(transform ? &transform->gameObject() : nullptr) {}  // NOLINT

    Transform* Get() const {
        GameObject* object = object_.Get();
        return object ? &object->transform : nullptr;
    }
    bool IsAlive() const { return object_.IsAlive(); }
    const Handle<GameObject>& Object() const { return object_; }

private:
    Handle<GameObject> object_;
};

}  // namespace tess
