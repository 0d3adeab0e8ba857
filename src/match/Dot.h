#pragma once

#include <memory>
#include <vector>

#include "platform/core/Vec2.h"

namespace tess {

// One dot of the dot grid. Selections and merges refer to the grid's own dots (a merge reward writes
// `score` into them), so the grid holds shared dots and everyone compares them by identity.
struct Dot {
    int type = 0;   // colour kind 0 ... 4
    Vec2 position;  // x = column, y = row
    int offset = 0;
    int score = 0;  // points earned in the last merge reward
};

using DotList = std::vector<std::shared_ptr<Dot>>;

}  // namespace tess
