#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/AutoplayBot.h"
#include "platform/core/HeapCounter.h"

namespace tess {

class Game;
class SdlEventPump;

// The game in its window, one host frame at a time: the window's input pumped, the steps of game time
// the host's pacing says are due, the audio device opened once the first frame is up, and (with
// --report-heap-calls) the heap calls of every drawn frame counted. A desktop run paces itself (Run);
// a browser page calls Frame from its animation-frame callback.
class WindowRun {
public:
    // Opens the game's window; Opened() says whether it could.
    explicit WindowRun(Game& game);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    bool Opened() const { return pump_ != nullptr; }
    // Pumps the input and takes `steps` fixed steps, drawing the last; false once the run is over.
    bool Frame(int steps);
    // Prints the --report-heap-calls summary: one line per scene of the window frames shown in it.
    void ReportHeapCalls() const;

    // The desktop's paced loop, until the window closes or the run ends; the exit code.
    static int Run(Game& game);

private:
    bool PumpAndStep(int steps);

    Game& game_;
    std::unique_ptr<SdlEventPump> pump_;
    std::optional<AutoplayBot> bot_;
    bool audioOpened_ = false;
    struct FrameHeapCalls {
        int64_t frames = 0;
        int64_t framesWithCalls = 0;
        HeapCalls calls;
    };
    std::map<std::string, FrameHeapCalls, std::less<>> drawnHeapCalls_;
};

}  // namespace tess
