#pragma once

#include <span>
#include <vector>

#include "board/ItemGroupConfig.h"
#include "platform/core/Behaviour.h"
#include "platform/core/SmallBlockPool.h"
#include "platform/core/Vec3.h"
#include "platform/ui/PointerEvents.h"

namespace tess {

class Board;
class ItemView;
class RectTransform;

// A piece: a cluster of tiles of one colour that waits in the tray and is dragged onto the board. The
// template holds every tile position any shape uses; Init draws a shape (weighted) and a colour and shows
// only that shape's tiles. While dragged the piece floats above the pointer and asks the Board to preview
// the landing; on release it hands itself to the Board.
//
// Template setup: on the piece's UI object; `configs` and `items` (every tile, each an ItemView child)
// set by the template. The tile images are the raycast targets; the drag reaches this behaviour through
// their ancestors. `configs` views the template's table of shapes, which must outlive the piece (the
// shipped one is built once and shared by every piece); the tile lists live in the small-block pool, so
// a piece built and destroyed during play costs no heap call for them.
class ItemGroupView : public Behaviour,
                      public IBeginDragHandler,
                      public IDragHandler,
                      public IEndDragHandler {
public:
    static constexpr float LiftSpeed = 15.0f;  // world units per second
    static constexpr float MaxLift = 1.5f;     // world units above the pointer

    using TileList = PoolVector<ItemView*>;

    std::span<const ItemGroupConfig> configs;
    // Before Init: every tile of the template; after: the shown tiles in the order of the shape's indexes.
    TileList items;
    int spotIndex = 0;     // tray anchor (0, 1 or 2)
    int configIndex = -1;  // the drawn shape, for the state report and the trace
    // Unique within the match (the tray numbers its pieces 1, 2, 3 ... in spawn order), so the same input
    // gives the same ids on a replay; 0 for a piece made outside a tray.
    int pieceId = 0;

    // A piece leaves the tray once and for good: placed (handed to the board at the drop), trashed or
    // shuffled away.
    enum class Fate { InTray, Placed, Trashed, ShuffledAway };

    ItemGroupView();

    void Awake() override;
    void Update() override;

    void Init(int initialSpotIndex);
    void SetInitPosition(Vec3 pos);
    // Back to the tray; run as a routine of the Board when a drop fails.
    Routine MoveToPlace();
    // Into the trash; run as a routine of the trash control.
    Routine MoveToTrash(Vec3 position);
    // Shrink and disappear; run as a routine of the tray on shuffle.
    Routine OnShuffleUsed();

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;

    // From now on the piece takes no pointer input and nothing of it reaches the board: switched off,
    // it lets the pointer through and ends a drag in progress. Only the first call counts.
    void Retire(Fate fate);
    Fate GetFate() const { return fate_; }
    bool InTray() const { return fate_ == Fate::InTray; }

    bool IsActive() const { return isActive; }
    float OffsetUp() const { return offsetUp; }
    Vec3 DragOffset() const { return dragOffset; }
    Vec3 InitPos() const { return initPos; }
    Vec3 InitScale() const { return initScale; }

private:
    void UpdatePosition();
    Transform& Rect() const;

    bool isActive = false;
    Vec3 dragOffset;
    float offsetUp = 0;
    RectTransform* rectTransform = nullptr;
    Vec3 initPos;
    Vec3 initScale;
    Board* board = nullptr;
    TileList templateItems_;  // every tile, kept when Init narrows `items`
    int pointerId_ = 0;                     // the pointer that drags the piece
    Fate fate_ = Fate::InTray;
    Vec3 previewedAt_;  // where the Board last previewed this piece's landing
};

}  // namespace tess
