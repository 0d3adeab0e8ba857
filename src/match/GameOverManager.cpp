#include "match/GameOverManager.h"

#include "audio/SoundManager.h"
#include "match/Data.h"
#include "match/PersistentManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Image.h"

namespace tess {

void GameOverManager::Start() {
    SoundManager::PlaySound(SoundEvent::GameOver);
    StartCoroutine(AutoSubmitScore());
}

Routine GameOverManager::AutoSubmitScore() {
    co_await WaitForSeconds(WaitBeforeDrain);
    float timer = DrainSeconds;
    do {
        timer -= static_cast<float>(engine().DeltaTime());
        if (submitButtonView) {
            submitButtonView->fillAmount = std::max(0.0f, timer / DrainSeconds);
            submitButtonView->SetVerticesDirty();
        }
        co_await NextFrame();
    } while (timer > 0);
    OnSubmitScoreClick();
}

void GameOverManager::OnSubmitScoreClick() {
    StopAllCoroutines();
    const int score = Data::Score();
    Data::Reset();
    PersistentManager::StartLoading(false);
    TournamentPlatform& platform = TournamentPlatform::Current();
    // The platform has the score (stored, for the local one) before the submission is reported.
    const bool toPlatform = platform.MatchInProgress();
    if (toPlatform) platform.SubmitFinalScore(score);
    Trace::Emit("submit", {{"score", score}, {"platform", platform.Kind()}});
    if (!toPlatform) engine().LoadScene(static_cast<int>(Scenes::Home));
}

}  // namespace tess
