#pragma once

#include "dots/Merge.h"

namespace tess {

// The match score of a merge. Lives beside the merge rather than in Data, which cannot see the dot
// mechanic's types; it works through Data's and GameParam's public operations only.
class DataMergeReward {
public:
    // Each chained dot earns the base value plus the bonus times its place in the chain, each further
    // dot the additional value; every dot keeps what it earned in its `score`, and the total goes to
    // Data::AddScore (score event, high score, running score to the platform).
    static void AddMergeReward(const Merge& merge);
};

}  // namespace tess
