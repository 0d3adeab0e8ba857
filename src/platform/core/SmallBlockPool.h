#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tess {

// Where the engine's small, short-lived blocks live: routine frames and slots, scene objects, their
// components and life tokens, and the objects' own lists. Size classes (16 bytes apart up to 256, 64
// bytes apart up to 2 KiB) with free lists, carved from 64 KiB chunks. A block freed and asked for
// again is the same block (last freed, first reused), so building and destroying pieces or starting
// animations costs no heap call once the pool has grown to the game's needs; a new chunk is taken
// only when every block of a class is in use and the current chunk is spent. Bigger requests go to
// the global heap. Under AddressSanitizer a free block is poisoned, so a block used after it was
// freed is still reported. Safe to use from any thread.
class SmallBlockPool {
public:
    static void* Allocate(size_t size);
    static void Free(void* p, size_t size) noexcept;

    struct Stats {
        size_t chunks = 0;        // taken from the heap so far
        size_t blocksInUse = 0;   // pooled blocks handed out and not given back
        size_t bytesInUse = 0;    // their rounded sizes
        size_t spare = 0;         // bytes that can still be carved without taking a chunk
    };
    static Stats GetStats();

    // Takes chunks now, if need be, so that at least `bytes` can still be carved without a heap call
    // (whatever the free lists hold comes on top): for a scene about to be played, so that growing to
    // its peak happens before play rather than in some frame of it.
    static void Reserve(size_t bytes);

    static constexpr size_t Alignment = 16;  // what operator new gives
    static constexpr size_t MaxPooled = 2048;
    static constexpr size_t ChunkSize = 64 * 1024;
    // The block size a request is served with (0 for requests that go to the heap).
    static constexpr size_t BlockSize(size_t size) {
        if (size == 0) size = 1;
        if (size > MaxPooled) return 0;
        return size <= 256 ? (size + 15) / 16 * 16 : (size + 63) / 64 * 64;
    }
};

// A standard allocator over the pool (shared state, and the lists that come and go with objects).
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(SmallBlockPool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { SmallBlockPool::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

// A list whose room comes from the pool: for lists made and dropped with objects during play.
template <class T>
using PoolVector = std::vector<T, PoolAllocator<T>>;

}  // namespace tess
