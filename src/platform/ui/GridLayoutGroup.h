#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Vec2.h"

namespace tess {

class GameObject;
class RectTransform;

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    float Horizontal() const { return left + right; }
    float Vertical() const { return top + bottom; }
};

// Lays the shown children of its object out in a grid of equal cells: each child is anchored at the
// top left of this rectangle and gets the cell size. The layout is redone when the children, their
// shown state, this rectangle's size or a setting changed (checked each frame), on SetLayoutDirty, and
// at once by LayoutNow.
class GridLayoutGroup : public Behaviour {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    enum class Alignment {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };

    RectOffset padding;
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Alignment childAlignment = Alignment::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;  // columns or rows for the fixed constraints; values below 1 count as 1

    void SetLayoutDirty() { dirty_ = true; }
    void LayoutNow();
    // Columns and rows the last layout used.
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

    void OnEnable() override;
    void Update() override;

private:
    struct Signature {
        std::vector<const GameObject*> children;
        Vec2 size;
        RectOffset padding;
        Vec2 cellSize, spacing;
        Corner startCorner;
        Axis startAxis;
        Alignment childAlignment;
        Constraint constraint;
        int constraintCount;
        bool operator==(const Signature& o) const;
    };
    Signature Current() const;
    std::vector<RectTransform*> LayoutChildren() const;

    Signature last_{};
    bool dirty_ = true;
    int columns_ = 0, rows_ = 0;
};

}  // namespace tess
