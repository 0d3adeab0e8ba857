#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "streaming/StreamingImagesAnimationFrame.h"

namespace tess {

// A frame animation over several images at once: each frame sets the override sprite of its items'
// images, then waits its duration; after the last frame it starts again. Every item is loaded (one
// after the other) on the first enable and again after a path change or ReInit(); otherwise each
// enable or Restart() plays from the first frame. An item whose file failed to load shows its image's
// configured sprite.
class StreamingImagesAnimator : public Behaviour {
public:
    std::vector<StreamingImagesAnimationFrame> frames;

    void OnEnable() override;

    // Path writers take effect at the next load (the next enable, or ReInit). They need the frame and
    // its first item to exist; a write beyond them is logged and dropped.
    void UpdateFirstFramePath(std::string path);
    void UpdateNextFramePath(std::string path);
    void ReInit();
    void Restart();

    Routine Init(bool processOnStart);
    Routine Process();

    bool Initialized() const { return initialized_; }
    int Index() const { return index_; }
    // Frame on screen; -1 before the first.
    int CurrentFrame() const { return currentFrame_; }

private:
    void StartProcess();
    void WriteFirstItemPath(int frame, std::string path);

    bool initialized_ = false;
    int index_ = 0;
    int currentFrame_ = -1;
};

}  // namespace tess
