#pragma once

namespace tess {

// Growing waits between attempts at a request that must get through: first `first` seconds, doubling
// each time up to `longest`; a Retry-After from the server is waited at least.
class RetrySchedule {
public:
    RetrySchedule(double first = 1, double longest = 60) : first_(first), longest_(longest) {}

    // The wait before attempt number `failures` + 1, after `failures` failed ones (1 or more).
    double WaitAfter(int failures, double retryAfterSeconds = 0) const;

private:
    double first_;
    double longest_;
};

}  // namespace tess
