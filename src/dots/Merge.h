#pragma once

#include "dots/MergeType.h"
#include "match/Dot.h"

namespace tess {

// The dots a chain, a laser or a bomb takes off the grid. Both lists hold the grid's own dots, so a
// reward written into them lands on the grid.
struct Merge {
    DotList selected;    // the chain, in chain order (empty for laser and bomb)
    DotList additional;  // further dots taken with it
    MergeType type = MergeType::Regular;
};

}  // namespace tess
