#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

class Image;

// The game-over screen: after a short pause the submit button drains over seven seconds and then
// submits the score, unless the player presses it first.
class GameOverManager : public Behaviour {
public:
    static constexpr float WaitBeforeDrain = 1.5f;
    static constexpr float DrainSeconds = 7.0f;

    Image* submitButtonView = nullptr;

    void Start() override;
    void OnSubmitScoreClick();

private:
    Routine AutoSubmitScore();
};

}  // namespace tess
