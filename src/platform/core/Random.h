#pragma once

#include <cstdint>

namespace tess {

// A small, fast, seedable generator (PCG32) with unbiased range draws. The same seed gives the
// same sequence on every platform, which replays rely on.
class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }

    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform in [min, max); min when max <= min.
    int Range(int min, int max);
    // Uniform in [0, bound) without modulo bias (Lemire's method with rejection).
    uint32_t Below(uint32_t bound);
    // Uniform float in [0, 1).
    float Value();
    // Uniform float in [min, max].
    float Range(float min, float max);

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace tess
