#pragma once

#include "score/StatView.h"

namespace tess {

// The best score, with thousands separators. On its own it shows the stored best, which Data::AddScore
// updates before it announces the change. Beside a match's score display it follows what that display
// shows instead (FollowShownScore), so the best never runs ahead of the number the player reads.
class HighScore : public StatView {
public:
    void UpdateUI() override;
    // The score display now shows `shown`: show the larger of it and the best from before the match.
    void FollowShownScore(int shown);

private:
    void ShowBest();

    bool following_ = false;
    int bestBefore_ = 0;
    int shown_ = 0;
};

}  // namespace tess
