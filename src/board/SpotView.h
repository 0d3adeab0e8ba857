#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Color.h"
#include "platform/core/Vec2.h"

namespace tess {

class Image;
class ItemView;

// One hexagonal cell of the board. Shows a placed tile by tinting its tile image, a coloured highlight
// where a dragged piece would land, wobbles while it belongs to a line the dragged piece would complete,
// and plays the add, collect and game-over animations. The Board decides; a cell never calls it.
//
// Scene setup: on a cell object under the board (a HexagonGrid item). `item` is the tile image (a child,
// transparent at start), `highlight` the overlay image drawn above it; `mark`, optional, a child of
// `item` that repeats the placed tile's inner symbol. `isDisabled` marks slots outside the playing field.
class SpotView : public Behaviour {
public:
    Image* highlight = nullptr;
    Image* item = nullptr;
    bool isBusy = false;
    Vec2 position;  // grid coordinates (column, row), written by the grid layout
    bool canBeCollected = false;
    bool isDisabled = false;
    // Shared counter of the staggered pop-in; never reset by the game.
    static inline int count = 0;
    // Optional inner symbol of the placed tile (colour is never the only cue).
    Image* mark = nullptr;

    // A cell the dragged piece has left fades out at this share of the landing cells' strength, so that
    // the cells where a release would land stand out while the others fade.
    static constexpr float LeftHighlightStrength = 0.4f;

    void Awake() override;

    void ShowHighlight(const ItemView* itemView);
    void HideHighlight();
    void AddItem(const ItemView* itemView);
    void AnimateAddItem();
    void PlayTestAnimation();
    void Collect();
    void OnGameOverAnimation(float duration);
    // Entrance routines for the caller to start: a drop-in of the cell's own image (needs an Image and a
    // RectTransform on the cell) and a staggered pop-in.
    Routine PlayTestAnimation3(float duration);
    Routine PlayTestAnimation4(float duration);

    bool IsHighlighted() const { return isHighlighted; }
    bool IsCollecting() const { return isCollecting; }

private:
    void ShowHighlight();
    Routine Animation();
    Routine TestAnimation();
    Routine AnimateCollection();

    bool isHighlighted = false;
    bool shouldFadeInHighlight = true;
    bool isCollecting = false;
    // Collections still running; a cell on two cleared lines is collected twice.
    int collections_ = 0;
    Color itemColor_ = Color::Clear();
    Color markColor_ = Color::Clear();
};

}  // namespace tess
