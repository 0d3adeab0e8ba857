#pragma once

#include <functional>

#include "dots/Booster.h"
#include "platform/core/Behaviour.h"

namespace tess {

class Image;
class ScalePingPong;

// The button of a booster: a loading image fills up with the charge, the frame shows while charging,
// the outline and a pulse while ready, and a press of the UI button on the same object reports through
// onTryUse. UpdateView is meant to be called every frame by the booster's owner.
class BoosterButton : public Behaviour {
public:
    Image* outline = nullptr;            // set in the scene
    Image* loading = nullptr;            // set in the scene; a filled image
    Image* frame = nullptr;              // set in the scene
    ScalePingPong* highlight = nullptr;  // set in the scene
    std::function<void()> onTryUse;

    void Awake() override;

    virtual void UpdateView(const Booster& booster);

private:
    void OnButtonClick();
};

}  // namespace tess
