#pragma once

#include "platform/core/Quat.h"
#include "platform/core/Vec3.h"

namespace tess {

class GameObject;

// Position, rotation and scale of an object relative to its parent; world values go through the
// parent chain (translation, then rotation, then scale, as in every scene graph).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* Parent() const;

    Vec3 localPosition{};
    Quat localRotation{};
    Vec3 localScale{1, 1, 1};

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 LossyScale() const;
    Vec3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 degrees) { localRotation = Quat::Euler(degrees); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    int ChildCount() const;
    Transform* GetChild(int index) const;

private:
    GameObject& owner_;
};

}  // namespace tess
