/*
 * Turns a booster's charge into button visuals, moving the fill gradually while the ready look
 * switches at once, and passes clicks on to onTryUse.
 */
#include "dots/BoosterButton.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "screen/ScalePingPong.h"

namespace tess {

void BoosterButton::Awake() {
    if (auto* button = gameObject().GetComponent<Button>())
        button->onClick.Subscribe(this, &BoosterButton::OnButtonClick);
}

void BoosterButton::OnButtonClick() {
    if (onTryUse) onTryUse();
}

void BoosterButton::UpdateView(const Booster& booster) {
    if (loading) {
        // One full charge per second at most; an image fills to 1 however far past it the charge is.
        const float target = std::clamp(booster.load, 0.0f, 1.0f);
        const float step = static_cast<float>(engine().DeltaTime());
        const float fill = loading->fillAmount;
        // The fill moves either way without overshooting: at 0.95 with a step of 0.1 and a target
        // of 1 it stops at 1. After a reset it drains at the same rate.
        loading->fillAmount = fill < target ? std::min(fill + step, target) : std::max(fill - step, target);
    }
    const bool ready = booster.IsReady();
    if (frame) frame->SetEnabled(!ready);
    if (outline) outline->SetEnabled(ready);
    if (highlight) highlight->SetEnabled(ready);
}

}  // namespace tess
