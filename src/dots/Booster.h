#pragma once

#include <any>
#include <functional>

#include "dots/BoosterLoadingStats.h"
#include "dots/HelperType.h"
#include "platform/core/Object.h"

namespace tess {

class BoosterButton;
class BoosterLoader;

// One booster: its kind, its button and charger, how fast it charges and how full it is. The charge
// is not capped: 1 or more is ready.
struct Booster {
    HelperType type = HelperType::Bomb;
    Handle<BoosterButton> button;
    Handle<BoosterLoader> loader;
    BoosterLoadingStats stats;
    std::function<void()> onReady;  // called when the charge reaches 1
    std::any data;  // laser: the dot type (int) being charged for; empty until the first chain
    float load = 0;

    float Progress() const { return load; }
    bool IsReady() const { return load >= 1; }
    void Reset() { load = 0; }
};

}  // namespace tess
