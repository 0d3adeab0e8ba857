#pragma once

#include <string>

#include "platform/core/Behaviour.h"

namespace tess {

class Image;
class Text;

// The game-over screen: after a short pause the submit button drains over seven seconds and then
// submits the score, unless the player presses it first.
//
// It also says how the match ended: whoever ends a match notes the reason before loading GameOver (the
// clock and the pause panel); a match that ends with time on the clock and no reason noted ran out of
// moves. The match scene notes the best score it started with, so a new best can be marked.
class GameOverManager : public Behaviour {
public:
    static constexpr float WaitBeforeDrain = 1.5f;
    static constexpr float DrainSeconds = 7.0f;
    static constexpr const char* NoMovesLeft = "No Moves Left";
    static constexpr const char* NoTimeLeft = "No Time Left";
    static constexpr const char* EndedByPlayer = "End Game";

    Image* submitButtonView = nullptr;
    // Optional: says the button submits by itself, with the seconds left.
    Text* countdownText = nullptr;

    // A new match: forgets the last reason and keeps the best score the match has to beat.
    static void NoteMatchStart(int bestBefore);
    static void NoteEndReason(const std::string& reason);
    // The reason of the match that just ended ("No Time Left", "No Moves Left", "End Game").
    static std::string EndReason();
    // The line the screen shows for it.
    static std::string EndReasonText();
    // The final score beats the best the match started with.
    static bool IsNewBest();
    static void ResetProcessState();

    // What the countdown line reads with the given seconds left.
    static std::string CountdownText(float secondsLeft);

    void Start() override;
    void OnSubmitScoreClick();

private:
    Routine AutoSubmitScore();
    void ShowCountdown(float secondsLeft);
};

}  // namespace tess
