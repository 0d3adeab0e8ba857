#pragma once

namespace tess {

// How fast a booster charges from completed chains.
struct BoosterLoadingStats {
    float perSelection = 0;  // per completed chain
    float perItem = 0;       // per dot of the chain
};

}  // namespace tess
