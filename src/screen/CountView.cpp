#include "screen/CountView.h"

#include <string>

#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

namespace tess {

void CountView::OnEnable() {
    UsedEvent().Subscribe(this, &CountView::UpdateUI);
    UsedEvent().Subscribe(this, &CountView::PlayUsedSound);
}

void CountView::OnDisable() {
    UsedEvent().Unsubscribe(this, &CountView::UpdateUI);
    UsedEvent().Unsubscribe(this, &CountView::PlayUsedSound);
}

void CountView::Start() {
    // The match state is set up by now: a match that grants none of this never shows the control.
    if (Count() == 0) gameObject().SetActive(false);
    UpdateUI();
}

void CountView::UpdateUI() {
    const int count = Count();
    const float alpha = count <= 0 ? DimmedAlpha : 1.0f;
    if (Text* text = CountText()) {
        text->text = std::to_string(count);
        text->CrossFadeAlpha(alpha, FadeDuration);
    }
    if (Graphic* icon = Icon()) icon->CrossFadeAlpha(alpha, FadeDuration);
}

}  // namespace tess
