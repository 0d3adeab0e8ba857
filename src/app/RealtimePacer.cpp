#include "app/RealtimePacer.h"

#include <algorithm>

namespace tess {

RealtimePacer::Clock::time_point RealtimePacer::NextFrameAt(Clock::time_point now) {
    // Time lost is not made up: the next frame is a period after whichever came later.
    next_ = std::max(next_, now) + period_;
    return next_;
}

}  // namespace tess
