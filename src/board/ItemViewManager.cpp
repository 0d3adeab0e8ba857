#include "board/ItemViewManager.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "board/ItemGroupView.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace tess {

void ItemViewManager::Start() {
    // Room for a full tray and the pieces a shuffle replaces: trays refilled in play grow no list.
    items.reserve(8);
    shuffled_.reserve(8);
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

bool ItemViewManager::Holds(const ItemGroupView* groupView) const {
    return groupView && groupView->InTray() &&
           std::find(items.begin(), items.end(), groupView) != items.end();
}

bool ItemViewManager::IsFull() const {
    const size_t anchorCount = std::min<size_t>(anchors.size(), 3);
    for (size_t anchor = 0; anchor < anchorCount; ++anchor) {
        const bool held = std::any_of(items.begin(), items.end(), [anchor](const ItemGroupView* piece) {
            return piece->InTray() && piece->spotIndex == static_cast<int>(anchor) &&
                   piece->gameObject().ActiveSelf();
        });
        if (!held) return false;
    }
    return true;
}

void ItemViewManager::OnItemPlaced(ItemGroupView* groupView) {
    if (!groupView || std::find(items.begin(), items.end(), groupView) == items.end()) return;
    Spawn(groupView->spotIndex);
    std::erase_if(items, [](ItemGroupView* piece) { return !piece->gameObject().ActiveSelf(); });
}

void ItemViewManager::OnTrashUsed(ItemGroupView* groupView) {
    if (!Holds(groupView)) return;
    groupView->Retire(ItemGroupView::Fate::Trashed);
    if (Trace::Enabled())  // built only when a trace is written
        Trace::Emit("trash", {{"piece", groupView->pieceId}, {"anchor", groupView->spotIndex}});
    Spawn(groupView->spotIndex);
    // The trashed piece is still shown while it shrinks into the trash.
    std::erase_if(items, [groupView](ItemGroupView* piece) {
        return piece == groupView || !piece->gameObject().ActiveSelf();
    });
}

bool ItemViewManager::OnShuffleUsed() {
    if (!canSpawn) return false;
    // The shuffle fills every anchor itself; a first fill still under way would add a second piece.
    StopCoroutine("FirstFill");
    std::vector<ItemGroupView*>& previous = shuffled_;
    previous.assign(items.begin(), items.end());
    // The pieces it takes away: not one already handed to the board (its placement uses it).
    if (Trace::Enabled()) {  // built only when a trace is written
        nlohmann::json ids = nlohmann::json::array();
        for (const ItemGroupView* piece : previous)
            if (piece->InTray()) ids.push_back(piece->pieceId);
        Trace::Emit("shuffle", {{"pieces", std::move(ids)}});
    }
    for (ItemGroupView* piece : previous) {
        // A piece already handed to the board keeps flying in; it only leaves `items` below, so its
        // placement does not refill the anchor the shuffle fills now.
        if (!piece->InTray()) continue;
        piece->Retire(ItemGroupView::Fate::ShuffledAway);
        StartCoroutine(piece->OnShuffleUsed());
    }
    Spawn(0);
    Spawn(1);
    Spawn(2);
    std::erase_if(items, [&previous](ItemGroupView* piece) {
        return !piece->gameObject().ActiveSelf() ||
               std::find(previous.begin(), previous.end(), piece) != previous.end();
    });
    return true;
}

void ItemViewManager::MoveToAnchors() {
    SoundManager::PlaySound(SoundEvent::ItemAppeared);
    for (size_t i = 0; i < items.size() && i < anchors.size(); ++i)
        if (anchors[i]) items[i]->SetInitPosition(anchors[i]->localPosition);
}

}  // namespace tess
