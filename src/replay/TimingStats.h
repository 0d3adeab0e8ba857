#pragma once

#include <vector>

#include <nlohmann/json.hpp>

namespace tess {

// A summary of durations (milliseconds): how many, their mean, median, 10th percentile, extremes and
// spread. Percentiles interpolate between the two nearest values, as a spreadsheet's PERCENTILE does;
// the spread is the population standard deviation. All zero when there are none.
struct TimingStats {
    int count = 0;
    double mean = 0;
    double median = 0;
    double p10 = 0;
    double min = 0;
    double max = 0;
    double stdev = 0;

    static TimingStats Of(std::vector<double> values);
    // The keys above; figures rounded to the microsecond.
    nlohmann::json ToJson() const;
};

}  // namespace tess
