#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include <optional>

#include <nlohmann/json.hpp>

#include "app/AutoplayBot.h"
#include "platform/core/HeapCounter.h"

namespace tess {

class Game;

// The headless control protocol: one JSON command per line in, one JSON answer per line out. Every
// answer has "ok" and "frame"; a malformed or unknown command gets "ok": false with an "error" and
// changes nothing. Where the process counts its heap calls, a "step" answer has "heapCalls" and
// "sdlHeapCalls" (of those, SDL's) made inside the frames it ran, and "state" the totals of every step.
// With --autoplay the bot makes one decision before each stepped frame, as in a headless run, so a
// client can watch a whole bot-played match frame by frame ("state" then has "autoplay": {"done"}).
class ControlServer {
public:
    // The longest command line served; a longer one is answered "ok": false unread (commands are short).
    static constexpr size_t MaxLineBytes = size_t(64) << 10;
    // The most text one "text" command types.
    static constexpr size_t MaxTextBytes = 256;

    explicit ControlServer(Game& game);

    // Serves until "quit" or the end of the input; returns the process exit code.
    int Serve(std::istream& in, std::ostream& out);
    // One command line; sets quit when the command asks to stop.
    nlohmann::json Handle(const std::string& line, bool& quit);

private:
    void Step(int64_t frames);

    Game& game_;
    HeapCalls frameHeapCalls_;
    std::optional<AutoplayBot> bot_;
    bool botDone_ = false;
};

}  // namespace tess
