/*
 * Works out UI rectangles on demand from anchors, pivot and size delta, asking the parent for its
 * rectangle each time, so no layout result is cached. The anchored position is derived from the
 * transform's local position and written back to it.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/GameObject.h"

namespace tess {

RectTransform* RectTransform::ParentRect() const {
    GameObject* p = gameObject().Parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::GetRect() const {
    Vec2 parentSize{0, 0};
    if (RectTransform* parent = ParentRect()) parentSize = parent->GetRect().Size();
    // With a parent 1000 wide, anchors 0.25 to 0.75 and a delta of -20, the width is 480. Without
    // a parent rectangle, sizeDelta alone is the size.
    Vec2 size = Vec2::Scale(parentSize, anchorMax - anchorMin) + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::AnchorReference() const {
    RectTransform* parent = ParentRect();
    if (!parent) return {0, 0};
    Rect pr = parent->GetRect();
    Vec2 anchor = Vec2(anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
                       anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
    return pr.Min() + Vec2::Scale(pr.Size(), anchor);
}

Vec2 RectTransform::AnchoredPosition() const { return transform().localPosition.XY() - AnchorReference(); }

void RectTransform::SetAnchoredPosition(Vec2 position) {
    // Depends on the current anchors and pivot, so FillParent and Place set those before calling
    // here. Local z is left alone.
    Vec2 p = AnchorReference() + position;
    transform().localPosition.x = p.x;
    transform().localPosition.y = p.y;
}

void RectTransform::FillParent(float inset) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {-2 * inset, -2 * inset};
    SetAnchoredPosition({0, 0});
}

void RectTransform::Place(Vec2 anchor, Vec2 size, Vec2 anchoredPosition, Vec2 pivotPoint) {
    anchorMin = anchorMax = anchor;
    pivot = pivotPoint;
    sizeDelta = size;
    SetAnchoredPosition(anchoredPosition);
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    Rect r = GetRect();
    const Transform& t = transform();
    return {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.x, r.y + r.height, 0}),
            t.TransformPoint({r.x + r.width, r.y + r.height, 0}), t.TransformPoint({r.x + r.width, r.y, 0})};
}

}  // namespace tess
