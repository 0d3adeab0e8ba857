#include "platform/render/SdlHeapCounter.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/SmallBlockPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESS_SDL_CACHE 0  // freed texels go back at once, so a read after free is still reported
#else
#define TESS_SDL_CACHE 1
#endif

namespace tess {

namespace {

std::atomic<bool> installed{false};
std::atomic<bool> keepFreed{false};
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> heapAllocations{0};

// Every block starts with a header that says how it was served and how big it is, since SDL_free
// gives no size. One alignment unit, so the block itself stays as aligned as malloc's.
constexpr size_t Header = 16;
enum class Kind : uint32_t { Pooled = 0x51a1, Cached = 0x51a2, Heap = 0x51a3 };
struct BlockHeader {
    size_t total;  // the whole block, header included
    Kind kind;
};
static_assert(sizeof(BlockHeader) <= Header);

// Freed big blocks by size class, each list newest first. Never destroyed: SDL may free during
// static destruction.
struct Cache {
    std::mutex mutex;
    struct Free {
        Free* next;
        size_t total;
    };
    static constexpr int Lists = 64;
    Free* lists[Lists] = {};
    size_t bytes = 0;

    static int ListOf(size_t total) {
        // Classes are few and spaced; a list per (log2, quarter) pair.
        int log = 0;
        while ((size_t(1) << (log + 1)) <= total) ++log;
        const size_t base = size_t(1) << log;
        const int quarter = int((total - base) * 4 / base);
        return std::min(Lists - 1, std::max(0, (log - 11) * 4 + quarter));  // from 2 KiB up
    }
};

Cache& TheCache() {
    alignas(Cache) static unsigned char storage[sizeof(Cache)];
    static Cache* cache = new (storage) Cache;
    return *cache;
}

void* Mark(void* raw, size_t total, Kind kind) {
    if (!raw) return nullptr;
    BlockHeader h{total, kind};
    std::memcpy(raw, &h, sizeof h);
    return static_cast<unsigned char*>(raw) + Header;
}

BlockHeader HeaderOf(void* p) {
    BlockHeader h;
    std::memcpy(&h, static_cast<unsigned char*>(p) - Header, sizeof h);
    return h;
}

void* Take(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const size_t need = size + Header;
    if (SmallBlockPool::BlockSize(need) != 0) return Mark(SmallBlockPool::Allocate(need), need, Kind::Pooled);
#if TESS_SDL_CACHE
    if (const size_t total = SdlHeapCounter::ClassSize(need)) {
        Cache& cache = TheCache();
        {
            // The smallest kept block that fits, up to sixteen times the size asked for: a copy of a
            // new size takes the room a dropped one of another size left.
            std::lock_guard lock(cache.mutex);
            const int last = Cache::ListOf(std::min(total * 16, SdlHeapCounter::MaxCached));
            for (int list = Cache::ListOf(total); list <= last; ++list)
                for (Cache::Free** at = &cache.lists[list]; *at; at = &(*at)->next)
                    if ((*at)->total >= total) {
                        Cache::Free* block = *at;
                        *at = block->next;
                        cache.bytes -= block->total;
                        return Mark(block, block->total, Kind::Cached);
                    }
        }
        heapAllocations.fetch_add(1, std::memory_order_relaxed);
        return Mark(std::malloc(total), total, Kind::Cached);
    }
#endif
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return Mark(std::malloc(need), need, Kind::Heap);
}

void Give(void* p) {
    if (!p) return;
    const BlockHeader h = HeaderOf(p);
    void* raw = static_cast<unsigned char*>(p) - Header;
    switch (h.kind) {
        case Kind::Pooled:
            SmallBlockPool::Free(raw, h.total);
            return;
        case Kind::Cached: {
            Cache& cache = TheCache();
            std::lock_guard lock(cache.mutex);
            if (keepFreed.load(std::memory_order_relaxed) &&
                cache.bytes + h.total <= SdlHeapCounter::CacheLimit) {
                auto* block = static_cast<Cache::Free*>(raw);
                Cache::Free*& list = cache.lists[Cache::ListOf(h.total)];
                block->next = list;
                block->total = h.total;
                list = block;
                cache.bytes += h.total;
                return;
            }
            break;
        }
        case Kind::Heap:
            break;
    }
    std::free(raw);
}

size_t Usable(void* p) {
    return HeaderOf(p).total - Header;
}

void* SdlMalloc(size_t size) {
    return Take(size);
}
void* SdlCalloc(size_t count, size_t size) {
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
    void* p = Take(bytes);
    if (p) std::memset(p, 0, bytes);
    return p;
}
void* SdlRealloc(void* p, size_t size) {
    if (!p) return Take(size);
    if (size <= Usable(p)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    void* moved = Take(size);
    if (!moved) return nullptr;  // the old block stays SDL's
    std::memcpy(moved, p, Usable(p));
    Give(p);
    return moved;
}
void SdlFree(void* p) {
    Give(p);
}

}  // namespace

bool SdlHeapCounter::Install() {
    const bool ok = SDL_SetMemoryFunctions(SdlMalloc, SdlCalloc, SdlRealloc, SdlFree) == 0;
    if (ok) installed = true;
    return ok;
}

void SdlHeapCounter::KeepFreedBlocks(bool keep) {
    keepFreed = keep;
}

void SdlHeapCounter::Reserve(size_t bytes, int count) {
#if TESS_SDL_CACHE
    const size_t total = ClassSize(bytes + Header);
    if (!installed || total == 0) return;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    for (int i = 0; i < count && cache.bytes + total <= CacheLimit; ++i) {
        auto* block = static_cast<Cache::Free*>(std::malloc(total));
        if (!block) return;
        Cache::Free*& list = cache.lists[Cache::ListOf(total)];
        block->next = list;
        block->total = total;
        list = block;
        cache.bytes += total;
    }
#else
    (void)bytes, (void)count;
#endif
}

uint64_t SdlHeapCounter::Allocations() {
    return allocations.load(std::memory_order_relaxed);
}

uint64_t SdlHeapCounter::HeapAllocations() {
    return heapAllocations.load(std::memory_order_relaxed);
}

}  // namespace tess
