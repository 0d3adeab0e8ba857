#pragma once

#include <cstddef>
#include <cstdint>

namespace tess {

// Where routine coroutine frames and routine slots live: size classes of 64 bytes (up to 2 KiB) with
// free lists, carved from 64 KiB chunks. A routine started, finished and started again reuses its
// block, so starting animations costs no heap call once the pool has grown to the game's needs; a
// new chunk is taken only when every block of a class is in use and the current chunk is spent.
// Bigger requests go to the global heap. Under AddressSanitizer a free block is poisoned, so a
// frame used after its routine ended is still reported.
class RoutineFramePool {
public:
    static void* Allocate(size_t size);
    static void Free(void* p, size_t size) noexcept;

    struct Stats {
        size_t chunks = 0;        // taken from the heap so far
        size_t blocksInUse = 0;   // pooled blocks handed out and not given back
    };
    static Stats GetStats();

    static constexpr size_t Granule = 64;
    static constexpr size_t MaxPooled = 2048;
    static constexpr size_t ChunkSize = 64 * 1024;
};

// A standard allocator over the pool (for the routine slots' shared state).
template <class T>
struct RoutinePoolAllocator {
    using value_type = T;
    RoutinePoolAllocator() = default;
    template <class U>
    RoutinePoolAllocator(const RoutinePoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(RoutineFramePool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { RoutineFramePool::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RoutinePoolAllocator<U>&) const noexcept { return true; }
};

}  // namespace tess
