/*
 * Boils a list of durations down to a TimingStats and turns one into JSON. Of sorts its own copy
 * first, because the percentiles, minimum and maximum are all read by position. ToJson rounds only
 * what it writes, so the stored figures keep their full precision.
 */
#include "replay/TimingStats.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {
// The value at fraction q of the sorted list, between the nearest ranks.
double Percentile(const std::vector<double>& sorted, double q) {
    // The list must not be empty, or size() - 1 wraps around. For 10, 20, 30, 40 and q = 0.1 the
    // rank is 0.3, which gives 10 + 10 * 0.3 = 13.
    const double rank = q * static_cast<double>(sorted.size() - 1);
    const auto low = static_cast<size_t>(std::floor(rank));
    // Held at the last index, which low already reaches when there is a single value.
    const size_t high = std::min(low + 1, sorted.size() - 1);
    return sorted[low] + (sorted[high] - sorted[low]) * (rank - static_cast<double>(low));
}

double Rounded(double ms) {
    return std::round(ms * 1000.0) / 1000.0;
}
}  // namespace

TimingStats TimingStats::Of(std::vector<double> values) {
    TimingStats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.count = static_cast<int>(values.size());
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (double v : values) squares += (v - s.mean) * (v - s.mean);
    s.stdev = std::sqrt(squares / static_cast<double>(values.size()));
    s.median = Percentile(values, 0.5);
    s.p10 = Percentile(values, 0.1);
    s.min = values.front();
    s.max = values.back();
    return s;
}

nlohmann::json TimingStats::ToJson() const {
    return {{"count", count},         {"mean", Rounded(mean)}, {"median", Rounded(median)},
            {"p10", Rounded(p10)},    {"min", Rounded(min)},   {"max", Rounded(max)},
            {"stdev", Rounded(stdev)}};
}

}  // namespace tess
