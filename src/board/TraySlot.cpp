/*
 * Forwards a drag that begins on one third of the tray to the piece waiting there, remembered in
 * carried_ until the drag ends; each later event looks it up through Carried, so a piece retired
 * meanwhile gets no more calls.
 */
#include "board/TraySlot.h"

#include "platform/core/GameObject.h"

#include "board/ItemGroupView.h"
#include "board/ItemViewManager.h"

namespace tess {

ItemGroupView* TraySlot::Carried() const {
    ItemGroupView* piece = carried_.Get();
    // A piece placed, trashed or shuffled away meanwhile is switched off: its drag ends with it.
    return piece && piece->Enabled() && tray && tray->Holds(piece) ? piece : nullptr;
}

void TraySlot::OnBeginDrag(PointerEventData& eventData) {
    carried_ = {};
    if (!tray) return;
    for (ItemGroupView* piece : tray->items)
        if (piece->spotIndex == anchor && piece->gameObject().ActiveSelf() && piece->Enabled() &&
            tray->Holds(piece)) {
            carried_ = Handle<ItemGroupView>(piece);
            piece->OnBeginDrag(eventData);
            return;
        }
}

void TraySlot::OnDrag(PointerEventData& eventData) {
    if (ItemGroupView* piece = Carried()) piece->OnDrag(eventData);
}

void TraySlot::OnEndDrag(PointerEventData& eventData) {
    ItemGroupView* piece = Carried();
    // Cleared before the call, so the slot already carries nothing while the piece handles its
    // drop.
    carried_ = {};
    if (piece) piece->OnEndDrag(eventData);
}

}  // namespace tess
