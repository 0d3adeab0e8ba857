/*
 * Runs the end of a match, from the game-over sound through a draining submit button to handing in
 * the score. Start launches the countdown coroutine, and both the coroutine and a press end in
 * OnSubmitScoreClick. The reason for the end and the best score to beat are process-wide, so they
 * outlast the scene that noted them. The new-best check reads the live score in Data and therefore
 * has to happen before submission resets it.
 */
#include "match/GameOverManager.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "match/Data.h"
#include "match/PersistentManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/core/ServiceContext.h"

namespace tess {

namespace {
// Empty means that no reason was noted; EndReason then decides by the clock.
std::string endReason;
int bestBefore = -1;  // unknown until a match scene notes it
}  // namespace

void GameOverManager::NoteMatchStart(int best) {
    endReason.clear();
    bestBefore = best;
}

void GameOverManager::NoteEndReason(const std::string& reason) { endReason = reason; }

std::string GameOverManager::EndReason() {
    if (!endReason.empty()) return endReason;
    return Data::TimeLeft() <= 0 ? NoTimeLeft : NoMovesLeft;
}

std::string GameOverManager::EndReasonText() {
    const std::string reason = EndReason();
    return reason == EndedByPlayer ? "You ended the match" : reason;
}

// Equalling the old best does not count, and without a noted best the answer is false.
bool GameOverManager::IsNewBest() { return bestBefore >= 0 && Data::Score() > bestBefore; }

void GameOverManager::ResetProcessState() {
    endReason.clear();
    bestBefore = -1;
}

std::string GameOverManager::CountdownText(float secondsLeft) {
    // Rounds up, so 6.2 reads 7. The small deduction keeps float noise from adding a second:
    // 6.00005 reads 6, not 7. Times below zero read 0.
    const int seconds = std::max(0, static_cast<int>(std::ceil(secondsLeft - 1e-4f)));
    return "Submits by itself in " + std::to_string(seconds) + " s";
}

void GameOverManager::Start() {
    SoundManager::PlaySound(SoundEvent::GameOver);
    ShowCountdown(DrainSeconds);
    StartCoroutine(AutoSubmitScore());
}

void GameOverManager::ShowCountdown(float secondsLeft) {
    if (!countdownText) return;
    std::string line = CountdownText(secondsLeft);
    // Called every frame of the drain, but the text is assigned only when the line differs.
    if (countdownText->text != line) countdownText->text = std::move(line);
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
        ShowCountdown(timer);
        // Waiting after the drawing lets the empty button and "0 s" stand for a frame before the
        // score is submitted.
        co_await NextFrame();
    } while (timer > 0);
    OnSubmitScoreClick();
}

void GameOverManager::OnSubmitScoreClick() {
    // Ends the countdown, so that it cannot submit again after a press.
    StopAllCoroutines();
    // Must come before Data::Reset, which sets the score to 0.
    const int score = Data::Score();
    Data::Reset();
    PersistentManager::StartLoading(false);
    TournamentPlatform& platform = TournamentPlatform::Current();
    // The platform has the score (stored, for the local one) before the submission is reported.
    const bool toPlatform = platform.MatchInProgress();
    if (toPlatform) platform.SubmitFinalScore(score);
    // A score the platform could not store yet is only pending; the platform reports it once stored.
    const bool stored = !toPlatform || platform.SubmissionStored();
    Trace::Emit(stored ? "submit" : "submitPending", {{"score", score}, {"platform", platform.Kind()}});
    // Only without a platform match does this method load the Home scene itself.
    if (!toPlatform) engine().LoadScene(static_cast<int>(Scenes::Home));
}

namespace {
// Put back with every other process-wide state (ServiceContext::ResetStatics).
[[maybe_unused]] const bool resets = ServiceContext::OnReset(&GameOverManager::ResetProcessState);
}  // namespace

}  // namespace tess
