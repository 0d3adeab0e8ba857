#include "HeapCount.h"

#include <atomic>
#include <cstddef>

#include "platform/render/SdlHeapCounter.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESS_HEAP_HOOK 0
#else
#define TESS_HEAP_HOOK 1
#endif

namespace {
std::atomic<uint64_t> heapCalls{0};
}  // namespace

#if TESS_HEAP_HOOK
// The C library's own entry points, which these wrappers forward to.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}
}
#endif

namespace tess::bench {

namespace {
// SDL's allocator is routed through its counter before main, before SDL allocates anything.
const bool sdlCounted = SdlHeapCounter::Install();
}  // namespace

bool HeapCountingAvailable() {
    return TESS_HEAP_HOOK != 0;
}

HeapCalls HeapCallsSoFar() {
    return {heapCalls.load(std::memory_order_relaxed), sdlCounted ? SdlHeapCounter::Allocations() : 0};
}

void ReportHeapCalls(benchmark::State& state, const HeapCalls& since, double framesPerIteration) {
    ReportCountedHeapCalls(state, HeapCallsSoFar() - since, framesPerIteration);
}

void ReportCountedHeapCalls(benchmark::State& state, const HeapCalls& d, double framesPerIteration) {
    if (!HeapCountingAvailable()) return;
    const double frames = double(state.iterations()) * framesPerIteration;
    state.counters["heap_calls"] = frames > 0 ? double(d.all) / frames : 0;
    state.counters["sdl_heap_calls"] = frames > 0 ? double(d.sdl) / frames : 0;
}

void ReportFrameShare(benchmark::State& state, double seconds, double framesPerIteration) {
    constexpr double FrameBudgetSeconds = 1.0 / 60.0;
    const double frames = double(state.iterations()) * framesPerIteration;
    state.counters["frame_pct"] = frames > 0 ? 100.0 * seconds / frames / FrameBudgetSeconds : 0;
}

}  // namespace tess::bench
