#pragma once

#include "platform/core/Routine.h"
#include "platform/ui/PointerEvents.h"
#include "screen/CountView.h"

namespace tess {

class GameObject;
class Image;
class ItemGroupView;

// The trash: a drop target that discards the dragged piece and refills its tray anchor, as long as
// trashes are left. The icon shakes while the pointer is over it. It takes the piece before the piece
// hears that its drag ended, and switches the piece off, so that drop never reaches the Board.
//
// Scene setup: on the control object; `trashView` is the icon (a raycast target, a child or the object
// itself) and `trashCountText` the count (not a raycast target).
class TrashView : public CountView,
                  public IDropHandler,
                  public IPointerEnterHandler,
                  public IPointerExitHandler {
public:
    Image* trashView = nullptr;      // set in the scene
    Text* trashCountText = nullptr;  // set in the scene

    void OnDrop(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

    void PlayTrashSound();
    bool Shaking() const { return shake_.IsRunning(); }

protected:
    int Count() const override;
    Event& UsedEvent() const override;
    Graphic* Icon() const override;
    Text* CountText() const override { return trashCountText; }
    void OnUsedSound() override { PlayTrashSound(); }

private:
    // The piece a drag from `source` carries: the piece itself, or the one its tray third picked up.
    static ItemGroupView* DraggedPiece(GameObject* source);
    void StartShaking();
    void StopShaking();
    Routine Shake();

    RoutineHandle shake_;
};

}  // namespace tess
