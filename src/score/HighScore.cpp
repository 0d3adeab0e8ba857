/*
 * Writes the best score to the label: the stored value until the first FollowShownScore call, then
 * a best captured at that call, raised by the score on show.
 */
#include "score/HighScore.h"

#include <algorithm>

#include "match/Data.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace tess {

void HighScore::UpdateUI() {
    if (following_) {
        ShowBest();
        return;
    }
    if (textMesh) textMesh->text = NumberFormat::N0(Data::HighScore());
}

void HighScore::FollowShownScore(int shown) {
    if (!following_) {
        following_ = true;
        bestBefore_ = Data::HighScore();  // taken before this match shows any points
    }
    shown_ = shown;
    ShowBest();
}

// With 500 captured, a shown 320 still reads 500 and a shown 620 reads 620.
void HighScore::ShowBest() {
    if (textMesh) textMesh->text = NumberFormat::N0(std::max(bestBefore_, shown_));
}

}  // namespace tess
