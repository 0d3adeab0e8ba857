#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Vec2.h"

namespace tess {

class RectTransform;

// Lays out the board's flat-topped hexagonal cells in interlocking columns (odd columns half a cell
// lower) and writes each cell's grid coordinates. Runs once, when the board object is created.
//
// Scene setup: on the board object (beside Board), with a RectTransform whose size the cell span is
// centred in. `items` holds columns x rows rectangles in row-major order (column c, row r at
// r * columns + c), each anchored at the top-left corner of the board rectangle and pivoted at its centre.
class HexagonGrid : public Behaviour {
public:
    float size = 0;  // cell centre to corner, in the board rectangle's units
    int columns = 0;
    int rows = 0;
    std::vector<RectTransform*> items;

    void Awake() override;

private:
    // Offset of a cell's centre from cell (0, 0), y growing downwards.
    Vec2 GetPosition(int column, int row) const;
};

}  // namespace tess
