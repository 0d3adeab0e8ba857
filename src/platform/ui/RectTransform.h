#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

namespace tess {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower left corner
    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Size() const { return {width, height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

// The rectangle of a UI object: anchors in its parent's rectangle (0..1), a pivot (0..1 of its own
// size), a size delta and an anchored position. The transform's local position stays the single source
// of truth: the anchored position is the pivot's offset from the anchor reference point, read and written
// through it, so tweens of the local position and layout agree.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    RectTransform() : Component(KindRect) {}

    // The rectangle in local space (pivot at the origin).
    Rect GetRect() const;
    Vec2 Size() const { return GetRect().Size(); }

    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 position);

    // Stretches to fill the parent with the given insets (anchors 0..1, pivot kept).
    void FillParent(float inset = 0);
    // Anchors and pivot at one point of the parent (e.g. {0.5, 1} for top centre), size and offset.
    void Place(Vec2 anchor, Vec2 size, Vec2 anchoredPosition, Vec2 pivotPoint);
    void Place(Vec2 anchor, Vec2 size, Vec2 anchoredPosition) { Place(anchor, size, anchoredPosition, anchor); }

    // Corners in world space: lower left, upper left, upper right, lower right.
    std::array<Vec3, 4> GetWorldCorners() const;
    // The nearest RectTransform of an ancestor, or nullptr.
    RectTransform* ParentRect() const;

private:
    Vec2 AnchorReference() const;
};

template <>
inline constexpr unsigned KindOf<RectTransform> = Component::KindRect;

}  // namespace tess
