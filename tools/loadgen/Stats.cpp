/*
 * Joins the players' separate records into one and reduces latencies to percentiles. Nothing here
 * locks, so each thread fills its own object and merging waits until the threads have been joined.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>

namespace tess::loadgen {

void Stats::Merge(Stats&& other) {
    for (auto& [k, v] : other.latencies_) {
        auto& mine = latencies_[k];
        mine.insert(mine.end(), v.begin(), v.end());
    }
    for (const auto& [k, v] : other.errors_) errors_[k] += v;
    for (const auto& [k, v] : other.verdicts_) verdicts_[k] += v;
    for (const auto& [k, v] : other.flags_) flags_[k] += v;
    acknowledged_.insert(acknowledged_.end(), other.acknowledged_.begin(), other.acknowledged_.end());
    // Leaves the source empty, so merging it a second time adds nothing.
    other = Stats();
}

std::map<std::string, Stats::Summary> Stats::Summaries() {
    std::map<std::string, Summary> out;
    for (auto& [endpoint, samples] : latencies_) {
        if (samples.empty()) continue;
        std::sort(samples.begin(), samples.end());
        // Nearest rank: the smallest sample with at least q of them at or below it.
        auto at = [&](double q) {
            // With 10 samples, p50 has rank 5 and p95 has rank 10 (9.5 rounded up). The clamp
            // keeps the rank within the samples before it becomes an index.
            const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(samples.size())));
            return static_cast<double>(samples[std::clamp<size_t>(rank, 1, samples.size()) - 1]);
        };
        out[endpoint] = {samples.size(), at(0.50), at(0.95), at(0.99), static_cast<double>(samples.back())};
    }
    return out;
}

// Counts attempts, retries included, since each attempt leaves one latency sample.
size_t Stats::Requests() const {
    size_t n = 0;
    for (const auto& [k, v] : latencies_) n += v.size();
    return n;
}

}  // namespace tess::loadgen
