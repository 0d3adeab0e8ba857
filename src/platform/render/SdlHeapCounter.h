#pragma once

#include <cstddef>
#include <cstdint>

namespace tess {

// SDL's own allocator, routed through the game's memory: small blocks (SDL's textures, surfaces, blit
// maps and the list nodes it keeps for them) from the small-block pool, bigger ones (texels) from a
// cache of freed blocks by size class before the heap. The software renderer makes and drops copies,
// maps and working surfaces while it draws, so with SDL on the plain heap an animated frame cannot
// draw without heap calls; with blocks handed back and taken again it does. Every request is counted,
// and apart from it the ones that reached the heap. Install it before SDL allocates anything (the game
// does it while static objects are built).
class SdlHeapCounter {
public:
    // False if SDL already had other memory functions installed.
    static bool Install();
    // Allocation calls (malloc, calloc, realloc) made by SDL since Install(), served from anywhere.
    static uint64_t Allocations();
    // Those of them that took memory from the heap (neither the pool nor the cache could serve them).
    static uint64_t HeapAllocations();

    // Whether freed big blocks are kept at all (off until a software renderer asks for it: a GPU
    // renderer keeps its own copies of the texels, and kept blocks would only add to the footprint).
    static void KeepFreedBlocks(bool keep);
    // Puts `count` blocks able to hold `bytes` each in the cache now (within its limit), so that the
    // first copies a screen makes find room there; nothing when SDL does not use these functions.
    static void Reserve(size_t bytes, int count);

    // Freed big blocks kept for SDL's next requests, at most this many bytes in all.
    static constexpr size_t CacheLimit = 8u << 20;
    // Blocks above this size go straight to the heap and back (a screen-sized target, say).
    static constexpr size_t MaxCached = 4u << 20;
    // The size class a big request is served with: sizes a quarter of a power of two apart, so a
    // block wastes at most a fifth of itself. 0 above MaxCached.
    static constexpr size_t ClassSize(size_t bytes) {
        if (bytes > MaxCached) return 0;
        size_t power = 4096;
        while (power < bytes) power *= 2;
        const size_t step = power / 8;  // between power / 2 and power, in four steps
        for (size_t size = power / 2 + step; size < power; size += step)
            if (size >= bytes) return size;
        return power;
    }
};

}  // namespace tess
