#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/Image.h"

namespace tess {

// Holds an image and a streamed path for a loader that nothing triggers yet: being created and Set()
// do nothing, and loadOnStart is not read. LoadAndSet is the load it would run.
class StreamImageSetter : public Behaviour {
public:
    Handle<Image> img;
    std::string path;
    bool loadOnStart = true;

    void Awake() override {}
    void Set() {}

private:
    Routine LoadAndSet();
};

}  // namespace tess
