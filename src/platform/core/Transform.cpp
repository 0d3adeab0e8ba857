/*
 * Converts between local and world space by recursing through the parents up to the root. No world
 * value is stored: each read walks the chain again, so a change to a parent shows at once in its
 * descendants.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"

namespace tess {

namespace {
// An axis scaled to 0 has no inverse; it yields 0 here instead of infinity.
float SafeInv(float v) { return v == 0.0f ? 0.0f : 1.0f / v; }
}  // namespace

Transform* Transform::Parent() const {
    GameObject* p = owner_.Parent();
    return p ? &p->transform : nullptr;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // With scale 2, no rotation and position (5,0,0), local (1,0,0) becomes (7,0,0) in the
    // parent's space.
    Vec3 p = localRotation * Vec3::Scale(localScale, local) + localPosition;
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    const Transform* parent = Parent();
    // The steps of TransformPoint undone in reverse, outermost parent first: 7 - 5 = 2, then 2 / 2
    // = 1.
    Vec3 inParent = parent ? parent->InverseTransformPoint(world) : world;
    Vec3 unrotated = localRotation.Inverse() * (inParent - localPosition);
    return {unrotated.x * SafeInv(localScale.x), unrotated.y * SafeInv(localScale.y),
            unrotated.z * SafeInv(localScale.z)};
}

Vec3 Transform::Position() const {
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
    const Transform* parent = Parent();
    localPosition = parent ? parent->InverseTransformPoint(world) : world;
}

Quat Transform::Rotation() const {
    const Transform* parent = Parent();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quat world) {
    const Transform* parent = Parent();
    // Solves parent * local = world for local; normalizing keeps rounding errors from building up.
    localRotation = parent ? (parent->Rotation().Inverse() * world).Normalized() : world;
}

Vec3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent ? Vec3::Scale(parent->LossyScale(), localScale) : localScale;
}

int Transform::ChildCount() const { return static_cast<int>(owner_.Children().size()); }

Transform* Transform::GetChild(int index) const { return &owner_.Children().at(index)->transform; }

}  // namespace tess
