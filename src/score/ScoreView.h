#pragma once

#include "platform/core/Routine.h"
#include "score/StatView.h"

namespace tess {

class HighScore;

// The running score of the match. With canUpdateUI it shows Data::Score on every change; the floating
// score labels also count localScore up when they arrive (AddScore), so a view without canUpdateUI moves
// only with the labels.
class ScoreView : public StatView {
public:
    int localScore = 0;
    bool canUpdateUI = true;  // set in the scene
    // Optional, set in the scene: a best-score view that follows the number shown here.
    HighScore* best = nullptr;

    void OnEnable() override;
    void UpdateUI() override;
    // Shows Data::Score; localScore is left alone.
    void UpdateScore();
    // Counts localScore up by number over duration seconds, as a routine of this view. Several count-ups
    // may run at once: each adds and removes only its own part.
    void AddScore(int number, float duration);
    // The number the text shows now.
    int ShownScore() const { return shown_; }

private:
    Routine Animate(int number, float duration);
    void ShowLocalScore();
    void Show(int number);

    int shown_ = 0;
};

}  // namespace tess
