#pragma once

#include "platform/core/Behaviour.h"
#include "platform/ui/GridLayoutGroup.h"

namespace tess {

// Square cells that exactly fill the fixed dimension of the grid layout on the same object: with a
// fixed column count the cells share the width, with a fixed row count the height.
class GridSizeFitter : public Behaviour {
public:
    GridLayoutGroup::Constraint constraint = GridLayoutGroup::Constraint::Flexible;
    int constraintCount = 1;  // counts below 1 count as 1, as in the grid itself

    void SetConstraint(GridLayoutGroup::Constraint value);
    void SetConstraintCount(int value);

    void Awake() override;
    // Hands the constraint to the grid and sizes its cells.
    void Reload();
};

}  // namespace tess
