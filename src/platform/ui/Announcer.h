#pragma once

#include <string>

#include "platform/core/Behaviour.h"

namespace tess {

// A behaviour that can put up a short warning on screen (the match banner is one). Code below the
// screen that shows it finds it by this type, so it does not depend on the screen's classes.
class Announcer : public Behaviour {
public:
    // Shows the text as a warning for the given number of seconds.
    virtual void ShowWarning(const std::string& text, float seconds) = 0;
};

}  // namespace tess
