/*
 * Advances a 64-bit linear congruential state and scrambles the old state into 32 output bits,
 * from which the other draws are derived.
 */
#include "platform/core/Random.h"

namespace tess {

void Random::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the full 2^64 period; seed 5 gives 11.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

uint32_t Random::Below(uint32_t bound) {
    if (bound == 0) return 0;
    uint64_t m = static_cast<uint64_t>(NextU32()) * bound;
    auto low = static_cast<uint32_t>(m);
    if (low < bound) {
        // Low words under 2^32 mod bound are redrawn to keep results equally likely; for bound 3
        // only 0 is rejected.
        uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * bound;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    return static_cast<int>(static_cast<int64_t>(min) + Below(span));
}

float Random::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

float Random::Range(float min, float max) {
    // Scaling by 1 / (2^24 - 1) lets the factor reach 1, whereas Value stays below it.
    return min + (max - min) * (static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f));
}

}  // namespace tess
