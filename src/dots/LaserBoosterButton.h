#pragma once

#include <memory>
#include <vector>

#include "dots/BoosterButton.h"
#include "platform/ui/Sprite.h"

namespace tess {

// The laser's button also shows the colour it is charging for, by the loading image's sprite.
class LaserBoosterButton : public BoosterButton {
public:
    std::vector<std::shared_ptr<Sprite>> loadingSprites;  // one per dot type, set in the scene
    int color = -1;                                       // the dot type shown; -1 before the first

    void UpdateView(const Booster& booster) override;
};

}  // namespace tess
