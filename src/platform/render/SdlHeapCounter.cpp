/*
 * Gives SDL malloc, calloc and realloc wrappers that add to one shared atomic counter before
 * calling the C library.
 */
#include "platform/render/SdlHeapCounter.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>

namespace tess {

namespace {

std::atomic<uint64_t> allocations{0};

void* CountedMalloc(size_t size) {
    // Relaxed order is enough: the count guards no other data. It rises before the allocation, so
    // failed requests count too.
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void* CountedCalloc(size_t count, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::calloc(count, size);
}
void* CountedRealloc(void* p, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::realloc(p, size);
}
void Free(void* p) {
    std::free(p);
}

}  // namespace

bool SdlHeapCounter::Install() {
    return SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, Free) == 0;
}

uint64_t SdlHeapCounter::Allocations() {
    return allocations.load(std::memory_order_relaxed);
}

}  // namespace tess
