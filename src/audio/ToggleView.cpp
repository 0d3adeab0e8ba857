/*
 * Shows a state by swapping the image's sprite; the state itself isn't kept.
 */
#include "audio/ToggleView.h"

#include "platform/ui/Image.h"

namespace tess {

void ToggleView::Init(bool state) {
    // Does nothing when content yields no image.
    if (Image* image = content.Get()) image->sprite = state ? enabledState : disabledState;
}

void ToggleView::OnValueChanged(bool state) {
    Init(state);
}

}  // namespace tess
