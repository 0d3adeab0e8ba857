#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

namespace tess {

class Image;
class ItemViewManager;

// Stages the board's appearance when the match scene opens: the background and every cell image start
// invisible; once the match is not paused (a tutorial at the start holds it) the background fades in, the
// cells slide up into place at random moments while the input overlay is up, and a second later the tray
// may fill. Also lifts the scene-loading fader.
//
// Scene setup: `boardBackground` is the board's backdrop image, `spotsImages` the cell images that slide
// in (each on a RectTransform), `itemViewManager` the tray.
class AppearanceManager : public Behaviour {
public:
    static constexpr double StartDelay = 0.3;  // after the unpause, before the background fades in
    static constexpr float BackgroundFade = 0.3f;
    static constexpr float SlideDuration = 0.3f;
    static constexpr double SpawnDelay = 1.0;  // cells sliding, input blocked, before the tray fills

    Image* boardBackground = nullptr;
    std::vector<Image*> spotsImages;
    ItemViewManager* itemViewManager = nullptr;

    void Awake() override;
    void Start() override;

    // The slide-in of one image: half its height lower, a random wait of up to a second (the engine's
    // generator, never the match's sequence), then up into place over ceiling(duration * 60) frames while
    // it fades in.
    Routine PlayTestAnimation3(Image* baseImage, float duration);

    bool Finished() const { return finished_; }

private:
    Routine Appear();

    bool finished_ = false;
};

}  // namespace tess
