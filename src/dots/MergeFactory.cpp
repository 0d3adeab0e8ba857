/*
 * Collects the dots a merge removes, sharing them with the grid rather than copying them, so
 * scores written later reach the grid's own dots.
 */
#include "dots/MergeFactory.h"

#include <algorithm>
#include <string>

#include "match/Data.h"
#include "platform/core/Log.h"

namespace tess {

Merge MergeFactory::GetMergeBySelection(const Selection& selection) {
    Merge merge;
    merge.selected.assign(selection.begin(), selection.end());
    merge.type = selection.IsLocked() ? MergeType::Colored : MergeType::Regular;
    if (!selection.IsLocked()) return merge;

    Log::Info("colour merge of " + std::to_string(selection.size()) + " selected dots");
    const int dotType = selection.GetType();
    for (const auto& dot : Data::Dots()) {
        if (!dot || dot->type != dotType) continue;
        // Compared by identity: a chained dot listed again as additional would be scored twice and
        // lose its chain score.
        if (std::find(selection.begin(), selection.end(), dot) != selection.end()) continue;
        merge.additional.push_back(dot);
    }
    return merge;
}

// The chain list stays empty, so DataMergeReward gives each of these dots the flat additional
// value.
Merge MergeFactory::GetMergeByLaser(int dotType) {
    Merge merge;
    merge.type = MergeType::Laser;
    for (const auto& dot : Data::Dots())
        if (dot && dot->type == dotType) merge.additional.push_back(dot);
    return merge;
}

Merge MergeFactory::GetMergeByBomb() {
    Merge merge;
    merge.type = MergeType::Bomb;
    // The grid's own dots: the list is copied, the dots are shared.
    merge.additional = Data::Dots();
    return merge;
}

}  // namespace tess
