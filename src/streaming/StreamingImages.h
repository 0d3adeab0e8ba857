#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "platform/ui/Sprite.h"

namespace tess {

// Cycles streamed sprites on the Image of its own object (as its override sprite), each for `delay`
// seconds, in order or at random. Loads `paths` once, on the first enable; every enable restarts the
// cycle at the first sprite. Files that fail to load are left out; with none loaded the image keeps
// its configured sprite and nothing cycles.
class StreamingImages : public Behaviour {
public:
    float delay = 0.2f;
    bool randomSprite = false;
    std::vector<std::string> paths;
    // Replaced by the loaded sprites, in path order.
    std::vector<std::shared_ptr<Sprite>> sprites;

    void OnEnable() override;
    Routine Init();
    Routine Process();

    bool Initialized() const { return initialized_; }
    // Index into sprites of the one shown last; -1 before the first.
    int Position() const { return position_; }

private:
    bool initialized_ = false;
    int position_ = -1;
};

}  // namespace tess
