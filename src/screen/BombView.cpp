/*
 * Supplies CountView with the bomb count, used event, icon and sound, reading count and event from
 * Data on each request.
 */
#include "screen/BombView.h"

#include "audio/SoundManager.h"
#include "match/Data.h"
#include "platform/ui/Image.h"

namespace tess {

void BombView::PlaySound() {
    SoundManager::PlaySound(SoundEvent::TrashUsed);
}

int BombView::Count() const {
    return Data::BombsLeft();
}

Event& BombView::UsedEvent() const {
    return Data::OnBombUsed();
}

Graphic* BombView::Icon() const {
    return view;
}

}  // namespace tess
