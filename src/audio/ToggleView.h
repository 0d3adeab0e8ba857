#pragma once

#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace tess {

class Image;
class Sprite;

// A two-state icon: content shows enabledState when on, disabledState when off. All three configured in
// the scene.
class ToggleView : public Behaviour {
public:
    Handle<Image> content;
    std::shared_ptr<Sprite> disabledState;
    std::shared_ptr<Sprite> enabledState;

    void Init(bool state);
    void OnValueChanged(bool state);
};

}  // namespace tess
