#include "platform/core/SmallBlockPool.h"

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

// 16 classes 16 bytes apart (1..256), then 28 classes 64 bytes apart (257..2048).
constexpr size_t FineClasses = 16;
constexpr size_t Classes = FineClasses + (SmallBlockPool::MaxPooled - 256) / 64;

constexpr size_t ClassOf(size_t block) { return block <= 256 ? block / 16 - 1 : FineClasses + (block - 256) / 64 - 1; }
static_assert(ClassOf(SmallBlockPool::BlockSize(1)) == 0);
static_assert(ClassOf(SmallBlockPool::BlockSize(256)) == FineClasses - 1);
static_assert(ClassOf(SmallBlockPool::BlockSize(257)) == FineClasses);
static_assert(ClassOf(SmallBlockPool::BlockSize(SmallBlockPool::MaxPooled)) == Classes - 1);

struct FreeBlock {
    FreeBlock* next;
};

struct Chunk {
    Chunk* next;
};

// Never destroyed: blocks may be freed during static destruction, after any pool object would be
// gone. Every chunk stays reachable from it (leak checkers see no leak).
struct Pool {
    std::mutex mutex;
    FreeBlock* free[Classes] = {};
    Chunk* chunks = nullptr;   // carved from, newest first
    Chunk* standby = nullptr;  // taken ahead by Reserve, not carved yet
    size_t standbyCount = 0;
    char* bump = nullptr;  // the unused rest of the newest chunk
    char* bumpEnd = nullptr;
    SmallBlockPool::Stats stats;
};

Pool& ThePool() {
    alignas(Pool) static unsigned char storage[sizeof(Pool)];
    static Pool* pool = new (storage) Pool;
    return *pool;
}

size_t Spare(const Pool& pool) { return size_t(pool.bumpEnd - pool.bump); }

// Chunk headers take one alignment unit, so every block stays aligned as operator new would.
constexpr size_t ChunkHeader = SmallBlockPool::Alignment;
static_assert(sizeof(Chunk) <= ChunkHeader);

// The rest of the old chunk is left when it is too small for a request: it serves no one (a few
// bytes, once per chunk).
void NewChunk(Pool& pool) {
    Chunk* chunk = pool.standby;
    if (chunk) {
        pool.standby = chunk->next;
        --pool.standbyCount;
    } else {
        chunk = static_cast<Chunk*>(::operator new(SmallBlockPool::ChunkSize));
        ++pool.stats.chunks;
    }
    char* raw = reinterpret_cast<char*>(chunk);
    chunk->next = pool.chunks;
    pool.chunks = chunk;
    pool.bump = raw + ChunkHeader;
    pool.bumpEnd = raw + SmallBlockPool::ChunkSize;
    TESS_POISON(pool.bump, size_t(pool.bumpEnd - pool.bump));
}

}  // namespace

void* SmallBlockPool::Allocate(size_t size) {
    const size_t bytes = BlockSize(size);
    if (bytes == 0) return ::operator new(size);
    const size_t c = ClassOf(bytes);
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    ++pool.stats.blocksInUse;
    pool.stats.bytesInUse += bytes;
    if (FreeBlock* b = pool.free[c]) {
        TESS_UNPOISON(b, bytes);
        pool.free[c] = b->next;
        return b;
    }
    if (Spare(pool) < bytes) NewChunk(pool);
    void* p = pool.bump;
    pool.bump += bytes;
    TESS_UNPOISON(p, bytes);
    return p;
}

void SmallBlockPool::Free(void* p, size_t size) noexcept {
    if (!p) return;
    const size_t bytes = BlockSize(size);
    if (bytes == 0) {
        ::operator delete(p);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.free[ClassOf(bytes)];
    pool.free[ClassOf(bytes)] = b;
    --pool.stats.blocksInUse;
    pool.stats.bytesInUse -= bytes;
    TESS_POISON(b, bytes);
}

void SmallBlockPool::Reserve(size_t bytes) {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    size_t spare = Spare(pool) + pool.standbyCount * (ChunkSize - ChunkHeader);
    for (; spare < bytes; spare += ChunkSize - ChunkHeader) {
        auto* chunk = static_cast<Chunk*>(::operator new(ChunkSize));
        chunk->next = pool.standby;
        pool.standby = chunk;
        ++pool.standbyCount;
        ++pool.stats.chunks;
    }
}

SmallBlockPool::Stats SmallBlockPool::GetStats() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    Stats s = pool.stats;
    s.spare = Spare(pool) + pool.standbyCount * (ChunkSize - ChunkHeader);
    return s;
}

}  // namespace tess
