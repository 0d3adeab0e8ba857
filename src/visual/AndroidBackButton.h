#pragma once

#include <functional>

#include "platform/core/Behaviour.h"

namespace tess {

// Quits the application when the back key (escape on a desktop) goes down.
class AndroidBackButton : public Behaviour {
public:
    // What quitting does; the application installs its own. By default it only logs.
    static std::function<void()> quitApplication;
    static void ResetForTests();

    void Update() override;
};

}  // namespace tess
