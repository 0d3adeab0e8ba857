#include "server/api/RateLimiter.h"

#include <algorithm>

namespace tess::server {

bool RateLimiter::Allow(const std::string& key) {
    if (rate_ <= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Full buckets are forgotten now and then, so a crowd of one-off addresses does not stay in memory.
    if (++sinceSweep_ >= 10000) {
        sinceSweep_ = 0;
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double refilled = it->second.tokens + std::chrono::duration<double>(now - it->second.at).count() * rate_;
            it = refilled >= burst_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    auto& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.at).count() * rate_);
        b.at = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace tess::server
