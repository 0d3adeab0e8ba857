#include "score/ScoreView.h"

#include "match/Data.h"
#include "platform/core/Engine.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "score/HighScore.h"

namespace tess {

void ScoreView::OnEnable() {
    UpdateScore();
}

void ScoreView::UpdateUI() {
    if (canUpdateUI) UpdateScore();
}

void ScoreView::UpdateScore() {
    Show(Data::Score());
}

void ScoreView::Show(int number) {
    shown_ = number;
    if (textMesh) textMesh->text = NumberFormat::N0(number);
    if (best) best->FollowShownScore(number);
}

void ScoreView::AddScore(int number, float duration) {
    StartCoroutine(Animate(number, duration), "Animate");
}

void ScoreView::ShowLocalScore() {
    Show(localScore);
}

Routine ScoreView::Animate(int number, float duration) {
    // Durations are floats while game time is a double: 0.2f is a hair above 12 frames of 1/60 s, and
    // without the tolerance the count-up would take a 13th frame.
    constexpr double Tolerance = 1e-6;
    int delta = 0;
    double timer = 0;
    while (timer + Tolerance < duration) {
        localScore -= delta;
        delta = static_cast<int>(static_cast<double>(number) * (timer / duration));
        localScore += delta;
        ShowLocalScore();
        co_await NextFrame();
        timer += engine().DeltaTime();
    }
    localScore = localScore - delta + number;
    ShowLocalScore();
}

}  // namespace tess
