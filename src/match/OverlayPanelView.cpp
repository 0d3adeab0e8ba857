/*
 * Switches the overlay's graphic; without a view, SetState does nothing and State is false.
 */
#include "match/OverlayPanelView.h"

#include "platform/ui/Graphic.h"

namespace tess {

void OverlayPanelView::Awake() { SetState(true); }

void OverlayPanelView::SetState(bool state) {
    if (view) view->SetEnabled(state);
}

bool OverlayPanelView::State() const { return view && view->Enabled(); }

}  // namespace tess
