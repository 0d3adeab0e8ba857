#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

namespace tess {

// One frame of a StreamingImagesAnimator: how long it stays, and the sprite each of its images shows.
struct StreamingImagesAnimationFrame {
    struct FrameItem {
        std::string name;  // label only
        Handle<Image> view;
        std::string path;                // relative to the streamed-assets folder
        std::shared_ptr<Sprite> sprite;  // filled by the animator's Init; empty when the load failed
    };

    std::string name;    // label only
    float duration = 0;  // seconds
    std::vector<FrameItem> items;
};

}  // namespace tess
