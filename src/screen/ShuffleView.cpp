#include "screen/ShuffleView.h"

#include "audio/SoundManager.h"
#include "board/ItemViewManager.h"
#include "match/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"

namespace tess {

int ShuffleView::Count() const {
    return Data::ShufflesLeft();
}

Event& ShuffleView::UsedEvent() const {
    return Data::OnShuffleUsed();
}

Graphic* ShuffleView::Icon() const {
    return view;
}

void ShuffleView::PlaySound() {
    SoundManager::PlaySound(SoundEvent::TrashUsed);
}

void ShuffleView::Awake() {
    if (useButton) useButton->onClick.Subscribe(this, &ShuffleView::OnShuffleClick);
}

void ShuffleView::Update() {
    // The key works like a click even on a button that is not interactable; the handler checks the count.
    if (useButton && Input::Current().GetKeyUp(ShuffleKey)) useButton->onClick.Invoke();
}

void ShuffleView::UpdateUI() {
    CountView::UpdateUI();
    if (useButton) useButton->interactable = Data::ShufflesLeft() > 0;
}

void ShuffleView::OnShuffleClick() {
    if (Data::ShufflesLeft() <= 0) return;
    ItemViewManager* tray = engine().FindObjectOfType<ItemViewManager>();
    if (!tray) {
        Log::Error("shuffle: no tray in the scene");
        return;
    }
    // Before the tray may fill (the intro, the tutorial) there is nothing to shuffle, and nothing is used.
    if (!tray->OnShuffleUsed()) return;
    Data::UseShuffle();
}

}  // namespace tess
