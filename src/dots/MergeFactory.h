#pragma once

#include "dots/Merge.h"
#include "dots/Selection.h"

namespace tess {

// Builds merges from the dot grid in Data::Dots().
class MergeFactory {
public:
    // The chain itself; a locked chain (a closed loop) also takes every other dot of its colour.
    static Merge GetMergeBySelection(const Selection& selection);
    // Every dot of one type, in grid order.
    static Merge GetMergeByLaser(int dotType);
    // The whole grid.
    static Merge GetMergeByBomb();
};

}  // namespace tess
