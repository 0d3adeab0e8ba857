#include "visual/IconBeside.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tess {

void IconBeside::Update() {
    auto* icon = gameObject().GetComponent<RectTransform>();
    auto* label = text ? text->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!icon || !label) return;
    // Both hang from the same anchor: the text's centre, less half its ink, less the gap and the icon's
    // part right of its pivot.
    const Vec2 at = label->AnchoredPosition();
    const float labelCentre = at.x + (0.5f - label->pivot.x) * label->sizeDelta.x;
    const float x = labelCentre - text->PreferredWidth() * 0.5f - gap - icon->sizeDelta.x * (1 - icon->pivot.x);
    Vec2 mine = icon->AnchoredPosition();
    if (mine.x != x) {
        mine.x = x;
        icon->SetAnchoredPosition(mine);
    }
}

}  // namespace tess
