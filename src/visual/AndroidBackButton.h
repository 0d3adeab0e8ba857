#pragma once

#include <functional>
#include <vector>

#include "platform/core/Behaviour.h"

namespace tess {

// The back key (escape on a desktop) closes the layer on top. Each scene lists its layers top first:
// the first that answers takes the key (a panel that is up closes); when none does, the scene's own
// action runs (quit on Home, pause in a match). Screens drawn above every scene, such as the tournament's
// lobby, answer before any scene's layers.
class AndroidBackButton : public Behaviour {
public:
    // A layer answers the key when it is up: true when it took it.
    using Layer = std::function<bool()>;

    // What quitting does; the application installs its own. By default it only logs.
    static std::function<void()> quitApplication;
    // Screens above the scenes; empty when there are none.
    static Layer aboveScenes;
    static void ResetProcessState();

    // Top first.
    std::vector<Layer> layers;
    // When no layer answers; empty means quit the application.
    std::function<void()> onBack;

    void Update() override;
    // What the back key does now (also for tools that press it).
    void Press();
};

}  // namespace tess
