#pragma once

#include <functional>

namespace tess {

class Input;
class Engine;

// Turns the SDL event queue of a window into the game's input: mouse and the first touch become the
// primary pointer, keys keep their lower-case names ("escape" is the back key), minimising or hiding
// the window (or the application entering the background on a phone) pauses the application.
class SdlEventPump {
public:
    // windowHeight gives the window's height in pixels, to flip SDL's top-left origin to bottom-left;
    // pixelsPerPoint turns mouse coordinates (points) into pixels on high-density screens.
    SdlEventPump(std::function<int()> windowHeight, std::function<int()> windowWidth,
                 std::function<float()> pixelsPerPoint = {});

    // Drains the queue into input; pause changes go to onPause. Returns false once the window closed.
    bool Pump(Input& input, const std::function<void(bool paused)>& onPause);

private:
    std::function<int()> windowHeight_;
    std::function<int()> windowWidth_;
    std::function<float()> pixelsPerPoint_;
};

}  // namespace tess
