#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"

namespace tess {

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float a = 1.0f;
    for (const GameObject* o = &object; o; o = o->Parent())
        if (auto* g = o->GetComponent<CanvasGroup>()) {
            a *= g->alpha;
            if (g->ignoreParentGroups) break;
        }
    return a;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent())
        if (auto* g = o->GetComponent<CanvasGroup>()) {
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) break;
        }
    return true;
}

bool CanvasGroup::Interactable(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent())
        if (auto* g = o->GetComponent<CanvasGroup>()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    return true;
}

}  // namespace tess
