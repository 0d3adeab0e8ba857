#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

namespace tess {

// Shows one streamed sprite on the Image of its own object (as the override sprite, so the configured
// sprite stays underneath). Loads on its first frame; a missing file keeps the configured sprite and
// only a later Init() tries again.
class StreamingImage : public Behaviour {
public:
    std::string path;

    void Start() override;
    Routine Init();

    bool Initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

}  // namespace tess
