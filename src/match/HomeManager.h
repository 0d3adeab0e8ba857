#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

class GameObject;

// The home screen: fades the fader out, shows the optional buttons after the first launch, starts a
// match from the play button and opens the sibling games' pages.
class HomeManager : public Behaviour {
public:
    GameObject* pimloView = nullptr;
    GameObject* quorvelView = nullptr;
    GameObject* tutorialButtonView = nullptr;
    GameObject* rateUsButtonView = nullptr;

    void OnEnable() override;

    void OnPlayClick();
    void OnTryPimloClick();
    void OnTryQuorvelClick();
};

}  // namespace tess
