/*
 * Arranges child rectangles in a grid of equal cells and repeats the work only when something it
 * depends on differs. Each update takes a snapshot of the children, the own size and the settings
 * and compares it with the one stored by the previous layout. A layout picks the cell counts,
 * trims them to what the children fill, aligns that block inside the padding and then writes
 * anchors, size and position to each child.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace tess {

namespace {

// Rounds up, so a partly filled line counts: 7 children in lines of 3 give (7 + 2) / 3 = 3.
int CeilDiv(int a, int b) {
    return b <= 0 ? 0 : (a + b - 1) / b;
}

// Cells that fit along one axis of a flexible grid (at least one).
int FittingCells(float available, float cell, float spacing) {
    if (cell + spacing <= 0) return INT_MAX;
    // n cells take n - 1 gaps, so one extra spacing is added to make each cell cost cell +
    // spacing: 320 wide with cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps an
    // exact fit from rounding down to one cell less. Clamping happens in double because converting
    // an out-of-range value to int is undefined.
    double fit = std::floor((available + spacing + 0.001f) / (cell + spacing));
    return static_cast<int>(std::clamp(fit, 1.0, static_cast<double>(INT_MAX)));
}

bool SameOffset(const RectOffset& a, const RectOffset& b) {
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

}  // namespace

// A setting added to the group must be added here and in Current, or Update will not notice its
// change. Children compare by pointer and order, so reordering siblings also triggers a layout.
bool GridLayoutGroup::Signature::operator==(const Signature& o) const {
    return children == o.children && size == o.size && SameOffset(padding, o.padding) &&
           cellSize == o.cellSize && spacing == o.spacing && startCorner == o.startCorner &&
           startAxis == o.startAxis && childAlignment == o.childAlignment && constraint == o.constraint &&
           constraintCount == o.constraintCount;
}

// The order of the result decides which cell a child gets. Children without a RectTransform take
// no cell.
std::vector<RectTransform*> GridLayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (GameObject* child : gameObject().Children())
        if (child->ActiveSelf() && !child->IsDestroyed())
            if (auto* rect = child->GetComponent<RectTransform>()) out.push_back(rect);
    return out;
}

GridLayoutGroup::Signature GridLayoutGroup::Current() const {
    Signature s{};
    for (RectTransform* rect : LayoutChildren()) s.children.push_back(&rect->gameObject());
    if (auto* own = gameObject().GetComponent<RectTransform>()) s.size = own->Size();
    s.padding = padding;
    s.cellSize = cellSize;
    s.spacing = spacing;
    s.startCorner = startCorner;
    s.startAxis = startAxis;
    s.childAlignment = childAlignment;
    s.constraint = constraint;
    s.constraintCount = constraintCount;
    return s;
}

void GridLayoutGroup::OnEnable() {
    LayoutNow();
}

void GridLayoutGroup::Update() {
    if (dirty_ || !(Current() == last_)) LayoutNow();
}

void GridLayoutGroup::LayoutNow() {
    // Both are stored before the early return, so a group without a rectangle does not retry every
    // frame. The snapshot holds no child positions, so a child moved by other code stays there
    // until the next layout.
    dirty_ = false;
    last_ = Current();
    auto* own = gameObject().GetComponent<RectTransform>();
    if (!own) return;
    const std::vector<RectTransform*> children = LayoutChildren();
    const int n = static_cast<int>(children.size());
    const Vec2 size = own->Size();
    const int count = std::max(1, constraintCount);

    int cellsX = 1, cellsY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellsX = count;
        cellsY = std::max(1, CeilDiv(n, cellsX));
    } else if (constraint == Constraint::FixedRowCount) {
        cellsY = count;
        cellsX = std::max(1, CeilDiv(n, cellsY));
    } else {
        cellsX = FittingCells(size.x - padding.Horizontal(), cellSize.x, spacing.x);
        cellsY = FittingCells(size.y - padding.Vertical(), cellSize.y, spacing.y);
    }

    int perMainAxis, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMainAxis = cellsX;
        // perMainAxis keeps the full count for wrapping, while the actual counts shrink to the
        // cells in use: 2 children where 5 columns fit make a block 2 wide, which is what gets
        // aligned.
        actualX = std::clamp(cellsX, 1, std::max(1, n));
        actualY = std::clamp(cellsY, 1, std::max(1, CeilDiv(n, perMainAxis)));
    } else {
        perMainAxis = cellsY;
        actualY = std::clamp(cellsY, 1, std::max(1, n));
        actualX = std::clamp(cellsX, 1, std::max(1, CeilDiv(n, perMainAxis)));
    }
    columns_ = n > 0 ? actualX : 0;
    rows_ = n > 0 ? actualY : 0;

    // Offsets are measured from the top left corner, y downwards.
    const Vec2 required{actualX * cellSize.x + (actualX - 1) * spacing.x,
                        actualY * cellSize.y + (actualY - 1) * spacing.y};
    // Relies on the enum listing rows of three: MiddleRight is 5, so 5 % 3 = 2 gives alignX 1 and
    // 5 / 3 = 1 gives alignY 0.5, the shares of free space put before the block.
    const int alignment = static_cast<int>(childAlignment);
    const float alignX = (alignment % 3) * 0.5f;
    const float alignY = (alignment / 3) * 0.5f;
    const Vec2 start{padding.left + (size.x - padding.Horizontal() - required.x) * alignX,
                     padding.top + (size.y - padding.Vertical() - required.y) * alignY};
    const bool flipX = static_cast<int>(startCorner) % 2 == 1;
    const bool flipY = static_cast<int>(startCorner) / 2 == 1;

    for (int i = 0; i < n; ++i) {
        int x = startAxis == Axis::Horizontal ? i % perMainAxis : i / perMainAxis;
        int y = startAxis == Axis::Horizontal ? i / perMainAxis : i % perMainAxis;
        // Mirrors within the used block, so with 3 columns the first child moves from column 0 to
        // column 2.
        if (flipX) x = actualX - 1 - x;
        if (flipY) y = actualY - 1 - y;
        RectTransform* child = children[static_cast<size_t>(i)];
        child->anchorMin = child->anchorMax = {0, 1};
        child->sizeDelta = cellSize;
        const float left = start.x + (cellSize.x + spacing.x) * static_cast<float>(x);
        const float top = start.y + (cellSize.y + spacing.y) * static_cast<float>(y);
        // The position is that of the pivot, with y upwards, hence the negated top: a 100 by 100
        // cell at the top left with a centred pivot lands at (50, -50).
        child->SetAnchoredPosition(
            {left + cellSize.x * child->pivot.x, -top - cellSize.y * (1 - child->pivot.y)});
    }
}

}  // namespace tess
