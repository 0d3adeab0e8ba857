#pragma once

#include <functional>
#include <string>

#include "platform/core/Behaviour.h"

namespace tess {

// The rate button: a click opens the game's store page and reports the rating to analytics. Hidden on
// Android, where the store's own rating prompt is used.
class RateUsButton : public Behaviour {
public:
    static constexpr const char* CountOfRateUsClicksKey = "CountOfRateUsClicks";

    // Opens an address; true when it was handed to a browser. The system browser by default (https
    // only, no shell); tests put a recorder here.
    static std::function<bool(const std::string&)> openUrl;
    static void ResetForTests();

    // Clicks on the button, kept in the preferences (not counted by the button itself yet).
    static int CountOfRateUsClicks();
    static void SetCountOfRateUsClicks(int count);

    void Awake() override;
    void OnRateUsClick();
};

}  // namespace tess
