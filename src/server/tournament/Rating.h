#pragma once

#include <utility>

namespace tess::server {

// Elo ratings for head-to-head: 1500 to start, K = 32 (24 after 30 rated matches).
class Rating {
public:
    // New ratings of a and b after a match where a scored `aResult` (1 win, 0.5 tie, 0 loss).
    static std::pair<double, double> Update(double a, int aMatches, double b, int bMatches, double aResult);
};

}  // namespace tess::server
