#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

namespace tess {

// Development aid: on its first frame shows the streamed `path` on the Image of its own object and
// logs the sprite it got.
class TestStreaming : public Behaviour {
public:
    std::string path;

    void Start() override;

private:
    Routine Show();
};

}  // namespace tess
