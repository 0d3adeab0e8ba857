/*
 * Copies its constraint to the grid and derives a square cell size from the rectangle. The setters
 * and Awake all go through Reload; writing the public fields directly changes nothing until Reload
 * runs.
 */
#include "visual/GridSizeFitter.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"

namespace tess {

void GridSizeFitter::SetConstraint(GridLayoutGroup::Constraint value) {
    constraint = value;
    Reload();
}

void GridSizeFitter::SetConstraintCount(int value) {
    constraintCount = value;
    Reload();
}

void GridSizeFitter::Awake() {
    Reload();
}

void GridSizeFitter::Reload() {
    GridLayoutGroup* grid = gameObject().GetComponent<GridLayoutGroup>();
    if (!grid) {
        Log::Warning("GridSizeFitter " + gameObject().name + ": no grid layout group");
        return;
    }
    grid->constraint = constraint;
    grid->constraintCount = constraintCount;
    grid->SetLayoutDirty();
    // A flexible grid has no fixed dimension to divide, so its cell size stays as it was.
    if (constraint == GridLayoutGroup::Constraint::Flexible) return;
    const RectTransform* rect = gameObject().GetComponent<RectTransform>();
    if (!rect) return;
    const Vec2 size = rect->Size();
    const float side = constraint == GridLayoutGroup::Constraint::FixedRowCount ? size.y : size.x;
    // Four fixed columns in a width of 800 give 200 x 200 cells; the max prevents division by
    // zero.
    const float cell = side / float(std::max(1, constraintCount));
    grid->cellSize = {cell, cell};
}

}  // namespace tess
