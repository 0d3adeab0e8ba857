#pragma once

#include "platform/core/Component.h"

namespace tess {

class GameObject;

// A group fader over an object and its children: multiplies their alpha, and gates input (a group that
// is not interactable or does not block raycasts lets the pointer through to what lies below).
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    CanvasGroup() : Component(KindGroup) {}

    // Product of the alphas of the groups on the object and its ancestors.
    static float EffectiveAlpha(const GameObject& object);
    // False when a group on the object or an ancestor does not block raycasts (the object is skipped).
    static bool BlocksRaycasts(const GameObject& object);
    // False when a group on the object or an ancestor is not interactable.
    static bool Interactable(const GameObject& object);
};

template <>
inline constexpr unsigned KindOf<CanvasGroup> = Component::KindGroup;

}  // namespace tess
