#include "screen/TrashView.h"

#include "anim/Utils.h"
#include "audio/SoundManager.h"
#include "board/ItemGroupView.h"
#include "board/ItemViewManager.h"
#include "board/TraySlot.h"
#include "match/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"

namespace tess {

int TrashView::Count() const {
    return Data::TrashesLeft();
}

Event& TrashView::UsedEvent() const {
    return Data::OnTrashUsed();
}

Graphic* TrashView::Icon() const {
    return trashView;
}

void TrashView::PlayTrashSound() {
    SoundManager::PlaySound(SoundEvent::TrashUsed);
}

void TrashView::OnPointerEnter(PointerEventData& /*eventData*/) {
    if (Data::TrashesLeft() > 0) StartShaking();
}

void TrashView::OnPointerExit(PointerEventData& /*eventData*/) {
    StopShaking();
}

ItemGroupView* TrashView::DraggedPiece(GameObject* source) {
    if (!source) return nullptr;
    if (auto* piece = source->GetComponent<ItemGroupView>()) return piece;
    // A drag begun beside the piece, in its third of the tray.
    auto* slot = source->GetComponent<TraySlot>();
    return slot ? slot->Carried() : nullptr;
}

void TrashView::OnDrop(PointerEventData& eventData) {
    if (Data::TrashesLeft() > 0) {
        ItemGroupView* piece = DraggedPiece(eventData.pointerDrag);
        ItemViewManager* tray = engine().FindObjectOfType<ItemViewManager>();
        if (piece && !tray) Log::Error("trash: no tray in the scene; the piece goes back");
        // Only a piece waiting in the tray: one already placed or shuffled away is not the player's to
        // discard.
        if (piece && tray && tray->Holds(piece)) {
            // Switched off, the piece hears neither the end of this drag nor its per-frame step again.
            piece->SetEnabled(false);
            piece->StopAllCoroutines();
            const Vec3 target = trashView ? trashView->transform().Position() : transform().Position();
            StartCoroutine(piece->MoveToTrash(target), "MoveToTrash");
            tray->OnTrashUsed(piece);
            Data::UseTrash();
        }
    }
    StopShaking();
}

void TrashView::StartShaking() {
    StopShaking();
    if (trashView) shake_ = StartCoroutine(Shake(), "Shake");
}

void TrashView::StopShaking() {
    // Only the shake: the routines that carry discarded pieces into the icon run on.
    if (shake_.IsRunning()) StopCoroutine(shake_);
    shake_ = {};
    if (trashView) trashView->transform().localRotation = Quat::Identity();
}

Routine TrashView::Shake() {
    Handle<GameObject> icon(&trashView->gameObject());
    // A swing that ends at once (its icon gone) would spin this loop within one frame.
    while (icon.IsAlive()) {
        co_await Utils::RotateTo(trashView->transform(), {0, 0, 10}, 0.1f);
        if (!icon.IsAlive()) break;
        co_await Utils::RotateTo(trashView->transform(), {0, 0, -10}, 0.1f);
    }
}

}  // namespace tess
