#include "platform/core/RoutineFramePool.h"

#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TESS_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TESS_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TESS_POISON(p, n) ((void)(p), (void)(n))
#define TESS_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tess {

namespace {

constexpr size_t Classes = RoutineFramePool::MaxPooled / RoutineFramePool::Granule;

struct FreeBlock {
    FreeBlock* next;
};

struct Chunk {
    Chunk* next;
};

// Never destroyed: frames may be freed during static destruction, after any pool object would be
// gone. Every chunk stays reachable from it (leak checkers see no leak).
struct Pool {
    std::mutex mutex;
    FreeBlock* free[Classes] = {};
    Chunk* chunks = nullptr;
    char* bump = nullptr;   // the unused rest of the newest chunk
    char* bumpEnd = nullptr;
    RoutineFramePool::Stats stats;
};

Pool& ThePool() {
    alignas(Pool) static unsigned char storage[sizeof(Pool)];
    static Pool* pool = new (storage) Pool;
    return *pool;
}

size_t ClassOf(size_t size) { return (size + RoutineFramePool::Granule - 1) / RoutineFramePool::Granule - 1; }

// Chunk headers take one granule, so every block stays aligned for any frame.
constexpr size_t ChunkHeader = RoutineFramePool::Granule;

}  // namespace

void* RoutineFramePool::Allocate(size_t size) {
    if (size == 0) size = 1;
    if (size > MaxPooled) return ::operator new(size);
    const size_t c = ClassOf(size), bytes = (c + 1) * Granule;
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (FreeBlock* b = pool.free[c]) {
        TESS_UNPOISON(b, bytes);
        pool.free[c] = b->next;
        ++pool.stats.blocksInUse;
        return b;
    }
    if (pool.bump == nullptr || size_t(pool.bumpEnd - pool.bump) < bytes) {
        // The rest of the old chunk is too small for this class: it serves no one (a granule or
        // a few, once per chunk).
        char* raw = static_cast<char*>(::operator new(ChunkSize));
        auto* chunk = reinterpret_cast<Chunk*>(raw);
        chunk->next = pool.chunks;
        pool.chunks = chunk;
        pool.bump = raw + ChunkHeader;
        pool.bumpEnd = raw + ChunkSize;
        TESS_POISON(pool.bump, size_t(pool.bumpEnd - pool.bump));
        ++pool.stats.chunks;
    }
    void* p = pool.bump;
    pool.bump += bytes;
    TESS_UNPOISON(p, bytes);
    ++pool.stats.blocksInUse;
    return p;
}

void RoutineFramePool::Free(void* p, size_t size) noexcept {
    if (!p) return;
    if (size == 0) size = 1;
    if (size > MaxPooled) {
        ::operator delete(p);
        return;
    }
    const size_t c = ClassOf(size), bytes = (c + 1) * Granule;
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.free[c];
    pool.free[c] = b;
    --pool.stats.blocksInUse;
    TESS_POISON(b, bytes);
}

RoutineFramePool::Stats RoutineFramePool::GetStats() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return pool.stats;
}

}  // namespace tess
