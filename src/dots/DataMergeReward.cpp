/*
 * Scores a merge dot by dot, then reports the sum in a single Data::AddScore call.
 */
#include "dots/DataMergeReward.h"

#include "match/Data.h"
#include "match/GameParam.h"

namespace tess {

void DataMergeReward::AddMergeReward(const Merge& merge) {
    const int base = GameParam::ScoreSelectedDotValue();
    const int bonus = GameParam::ScoreSelectedDotBonusValue();
    const int additional = GameParam::ScoreAdditionalDotValue();

    int total = 0;
    for (size_t i = 0; i < merge.selected.size(); ++i) {
        if (!merge.selected[i]) continue;
        // With base 10 and bonus 5 the third dot earns 20. A null entry earns nothing but still
        // uses up its place.
        const int score = base + bonus * static_cast<int>(i);
        merge.selected[i]->score = score;
        total += score;
    }
    for (const auto& dot : merge.additional) {
        if (!dot) continue;
        dot->score = additional;
        total += additional;
    }
    Data::AddScore(total);
}

}  // namespace tess
