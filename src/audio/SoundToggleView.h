#pragma once

#include "audio/ToggleView.h"

namespace tess {

// The sound button's icon and handler: one press switches effects and music together. The icon is on
// while sound is heard: not muted, and with a device to play on (without one it shows off, whatever the
// setting). It is set when created and after each press, not when the setting changes elsewhere.
class SoundToggleView : public ToggleView {
public:
    void Awake() override;
    // Bound to the sound button's click by the scene.
    void OnSoundClick();
};

}  // namespace tess
