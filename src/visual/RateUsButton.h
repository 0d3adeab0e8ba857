#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

// The rate button. No platform lets the game rate itself yet, so a click opens nothing: it logs that
// rating is not supported and reports the click to analytics. Hidden on Android, where the store's own
// rating prompt is used.
class RateUsButton : public Behaviour {
public:
    static constexpr const char* CountOfRateUsClicksKey = "CountOfRateUsClicks";

    // Clicks on the button, kept in the preferences (not counted by the button itself yet).
    static int CountOfRateUsClicks();
    static void SetCountOfRateUsClicks(int count);

    void Awake() override;
    void OnRateUsClick();

private:
    bool told_ = false;  // the player has read that it does nothing here; said once per button
};

}  // namespace tess
