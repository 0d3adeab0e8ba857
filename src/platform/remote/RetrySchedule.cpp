/*
 * Computes capped exponential waits without keeping state between calls.
 */
#include "platform/remote/RetrySchedule.h"

#include <algorithm>
#include <cmath>

namespace tess {

double RetrySchedule::WaitAfter(int failures, double retryAfterSeconds) const {
    const int doublings = std::clamp(failures - 1, 0, 30);
    const double wait = std::min(longest_, first_ * std::pow(2.0, doublings));
    // Applied after the cap, so a Retry-After of 120 beats a longest of 60.
    return std::max(wait, retryAfterSeconds);
}

}  // namespace tess
