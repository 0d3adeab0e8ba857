#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Template.h"

namespace tess {

class ItemGroupView;
class Transform;

// The tray below the board: three anchors, each holding one waiting piece. Fills once the board intro
// allows it, refills an anchor as soon as its piece is placed or trashed, and replaces every piece on
// shuffle. `items` is what the Board examines for moves left.
//
// Scene setup: `itemGroupPrefab` builds one piece (an ItemGroupView root); `anchors` are at least three
// children of `container` (pieces are created under `container` and take an anchor's local position);
// `spawnPosition` is where a copy is first put.
class ItemViewManager : public Behaviour {
public:
    Template itemGroupPrefab;
    std::vector<Transform*> anchors;
    Transform* container = nullptr;
    Transform* spawnPosition = nullptr;
    // The pieces waiting in the tray, in order of creation (not anchor order).
    std::vector<ItemGroupView*> items;

    void Start() override;

    void AllowSpawn();
    bool CanSpawn() const { return canSpawn; }
    // The piece waits in this tray: it can be trashed or shuffled.
    bool Holds(const ItemGroupView* groupView) const;
    // Every anchor holds a waiting piece.
    bool IsFull() const;
    // Both refill only for a piece of this tray (`items`); a piece already replaced (a shuffle during its
    // placement) leaves its anchor to the replacement.
    void OnItemPlaced(ItemGroupView* groupView);
    void OnTrashUsed(ItemGroupView* groupView);
    // False, and nothing changes, before the tray may spawn.
    bool OnShuffleUsed();

private:
    void Spawn(int index);
    Routine FirstFill();
    void MoveToAnchors();

    bool canSpawn = false;
    int lastPieceId_ = 0;  // ids handed out in this match
    std::vector<ItemGroupView*> shuffled_;  // the pieces a shuffle replaces (kept for its room)
};

}  // namespace tess
