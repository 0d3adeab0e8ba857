#include "board/ItemViewManager.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "board/ItemGroupView.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace tess {

void ItemViewManager::Start() {
    StartCoroutine(FirstFill(), "FirstFill");
}

Routine ItemViewManager::FirstFill() {
    while (!canSpawn) co_await NextFrame();
    for (int index = 0; index < 3; ++index) {
        Spawn(index);
        co_await WaitForSeconds(0.1);
    }
}

void ItemViewManager::AllowSpawn() {
    canSpawn = true;
}

void ItemViewManager::Spawn(int index) {
    if (!itemGroupPrefab) return;
    GameObject* copy = engine().Instantiate(itemGroupPrefab, container ? &container->gameObject() : nullptr);
    auto* piece = copy ? copy->GetComponent<ItemGroupView>() : nullptr;
    if (!piece) {
        Log::Error("piece template made no ItemGroupView");
        return;
    }
    if (spawnPosition) copy->transform.SetPosition(spawnPosition->Position());
    piece->pieceId = ++lastPieceId_;
    piece->Init(index);
    items.push_back(piece);
    // Straight to the anchor in the same step: the piece is never seen at the spawn position.
    if (index >= 0 && index < static_cast<int>(anchors.size()) && anchors[static_cast<size_t>(index)])
        piece->SetInitPosition(anchors[static_cast<size_t>(index)]->localPosition);
}

void ItemViewManager::OnItemPlaced(ItemGroupView* groupView) {
    if (!groupView) return;
    Spawn(groupView->spotIndex);
    std::erase_if(items, [](ItemGroupView* piece) { return !piece->gameObject().ActiveSelf(); });
}

void ItemViewManager::OnTrashUsed(ItemGroupView* groupView) {
    if (!groupView) return;
    Trace::Emit("trash", {{"piece", groupView->pieceId}, {"anchor", groupView->spotIndex}});
    Spawn(groupView->spotIndex);
    // The trashed piece is still shown while it shrinks into the trash.
    std::erase_if(items, [groupView](ItemGroupView* piece) {
        return piece == groupView || !piece->gameObject().ActiveSelf();
    });
}

void ItemViewManager::OnShuffleUsed() {
    const std::vector<ItemGroupView*> previous = items;
    nlohmann::json ids = nlohmann::json::array();
    for (const ItemGroupView* piece : previous) ids.push_back(piece->pieceId);
    Trace::Emit("shuffle", {{"pieces", std::move(ids)}});
    for (ItemGroupView* piece : previous) StartCoroutine(piece->OnShuffleUsed());
    Spawn(0);
    Spawn(1);
    Spawn(2);
    std::erase_if(items, [&previous](ItemGroupView* piece) {
        return !piece->gameObject().ActiveSelf() ||
               std::find(previous.begin(), previous.end(), piece) != previous.end();
    });
}

void ItemViewManager::MoveToAnchors() {
    SoundManager::PlaySound(SoundEvent::ItemAppeared);
    for (size_t i = 0; i < items.size() && i < anchors.size(); ++i)
        if (anchors[i]) items[i]->SetInitPosition(anchors[i]->localPosition);
}

}  // namespace tess
