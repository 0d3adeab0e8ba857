#pragma once

namespace tess {

class Game;

// A run without a window: the requested frames (600 unless given), a replay to its recorded end, a
// screenshot run to its frame, or an autoplay run until its match is over.
class HeadlessRun {
public:
    // The exit code: 1 when a screenshot cannot be written or an autoplay run has no end.
    static int Run(Game& game);
};

}  // namespace tess
