/*
 * Answers what the group faders on an object and its ancestors add up to: a product for alpha, a
 * logical "and" for the two input flags. Each query walks upwards from the object itself and stops
 * after a group that ignores its parents.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"

namespace tess {

namespace {

// The object's first group fader, found by its kind: these walks run every frame for every button.
const CanvasGroup* GroupOn(const GameObject& o) { return o.GetComponent<CanvasGroup>(); }

}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float a = 1.0f;
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const CanvasGroup* g = GroupOn(*o)) {
            a *= g->alpha;
            // The group's own alpha is already in: 0.5 under 0.5 gives 0.25, but 0.5 if the inner
            // one ignores its parents.
            if (g->ignoreParentGroups) break;
        }
    return a;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const CanvasGroup* g = GroupOn(*o)) {
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) break;
        }
    return true;
}

bool CanvasGroup::Interactable(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const CanvasGroup* g = GroupOn(*o)) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    return true;
}

}  // namespace tess
