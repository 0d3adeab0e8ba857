#pragma once

namespace tess {

// Device hooks the board calls on placements and clears. Level 0: a piece was placed; level 1: lines
// were cleared. Phones would buzz here; this build does nothing.
class NativeCalls {
public:
    static void Vibrate(int level);
};

}  // namespace tess
