#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tess::server {

// Token buckets by key (an address, a token's hash): `rate` requests a second on average, `burst` at once.
class RateLimiter {
public:
    RateLimiter(double rate, double burst) : rate_(rate), burst_(burst) {}
    // True when the request may go ahead. A rate of 0 or less lets everything through.
    bool Allow(const std::string& key);
    // Seconds until the next request of this key would be allowed (for Retry-After).
    double RetryAfter() const { return rate_ > 0 ? 1.0 / rate_ : 0; }

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double rate_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    size_t sinceSweep_ = 0;
};

}  // namespace tess::server
