#pragma once

namespace tess {

class Game;

// What `tessaroo` does with a game it has built: the control protocol, a headless run or the window,
// as the command line says.
class RunLoop {
public:
    // Loads the first scene and runs until the end of the run; the exit code of the process. A stop
    // signal ends it after the frame in progress, with everything stored, as 128 + the signal's number;
    // a broken invariant (--check-invariants) as 3.
    static int Run(Game& game);
};

}  // namespace tess
