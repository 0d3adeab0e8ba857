#pragma once

#include <cstdint>

namespace tess {

// Counts SDL's own heap calls by routing SDL's allocator through counting wrappers over the C library.
// Install it before SDL allocates anything (a benchmark does it while static objects are built).
class SdlHeapCounter {
public:
    // False if SDL already had other memory functions installed.
    static bool Install();
    // Allocation calls (malloc, calloc, realloc) made by SDL since Install().
    static uint64_t Allocations();
};

}  // namespace tess
