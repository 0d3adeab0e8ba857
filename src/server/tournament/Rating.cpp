/*
 * Computes both players' Elo changes from their ratings before the match.
 */
#include "server/tournament/Rating.h"

#include <cmath>

namespace tess::server {

std::pair<double, double> Rating::Update(double a, int aMatches, double b, int bMatches, double aResult) {
    const double expectedA = 1.0 / (1.0 + std::pow(10.0, (b - a) / 400.0));
    const double kA = aMatches < 30 ? 32 : 24;
    const double kB = bMatches < 30 ? 32 : 24;
    // Two new 1500 players each expect 0.5, so a win gives 1516 and 1484.
    return {a + kA * (aResult - expectedA), b + kB * ((1.0 - aResult) - (1.0 - expectedA))};
}

}  // namespace tess::server
