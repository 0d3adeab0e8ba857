#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "platform/ui/PointerEvents.h"

namespace tess {

class ItemGroupView;
class ItemViewManager;

// One third of the tray as a touch target: a drag that starts anywhere in it carries the piece waiting
// at its anchor, as if pressed on the piece's own tiles (a two-tile piece is a small target for a
// finger). A press on the tiles themselves reaches the piece first, which lies above.
//
// Scene setup: on a raycast target behind the pieces covering the third; `tray` and `anchor` set.
class TraySlot : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    ItemViewManager* tray = nullptr;
    int anchor = 0;

    // The piece this slot's drag carries, while it is the tray's to drag; null otherwise.
    ItemGroupView* Carried() const;

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;

private:
    Handle<ItemGroupView> carried_;
};

}  // namespace tess
