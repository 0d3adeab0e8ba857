// Counts every heap call of the process at the C library's entry points, where operator new and every
// shared library's allocations end up, and routes SDL's allocator through SDL's own counter. Linked
// only into executables (the game, the benchmarks): a definition of malloc in the executable takes
// the place of the C library's for the whole process. Sanitizer builds leave malloc to the sanitizer.
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/core/HeapCounter.h"
#include "platform/render/SdlHeapCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
#define TESS_MALLOC_HOOK 0
#else
#define TESS_MALLOC_HOOK 1
#endif

#if TESS_MALLOC_HOOK
namespace {
std::atomic<uint64_t> heapCalls{0};

// Call stacks of the heap calls inside watched stretches, kept in static storage (recording one must
// not allocate) and written out when the stretch ends.
constexpr int StackDepth = 32;
constexpr int MaxStacks = 4096;
const char* backtraceFile = nullptr;
std::atomic<bool> watching{false};
thread_local bool inHook = false;
void* stacks[MaxStacks][StackDepth];
int stackDepth[MaxStacks];
std::atomic<int> stackCount{0};
uint64_t stretches = 0;  // watched stretches so far, to tell them apart in the file

void Record() {
    if (inHook || !watching.load(std::memory_order_relaxed)) return;
    const int i = stackCount.fetch_add(1, std::memory_order_relaxed);
    if (i >= MaxStacks) return;
    inHook = true;  // backtrace may allocate the first time it runs
    stackDepth[i] = backtrace(stacks[i], StackDepth);
    inHook = false;
}

inline void Count() {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    if (backtraceFile) Record();
}

void Watch(bool on) {
    if (!backtraceFile) return;
    if (on) {
        ++stretches;
        watching = true;
        return;
    }
    watching = false;
    const int n = std::min(stackCount.exchange(0), MaxStacks);
    if (n == 0) return;
    inHook = true;
    if (FILE* f = std::fopen(backtraceFile, "a")) {
        std::fprintf(f, "stretch %llu\n", static_cast<unsigned long long>(stretches));
        for (int i = 0; i < n; ++i) {
            std::fputs("heap", f);
            for (int d = 1; d < stackDepth[i]; ++d) {  // from the caller of Count's caller's caller on
                Dl_info info{};
                const auto at = reinterpret_cast<uintptr_t>(stacks[i][d]) - 1;  // inside the call
                if (dladdr(stacks[i][d], &info) && info.dli_fname)
                    std::fprintf(f, " %s+0x%zx", info.dli_fname,
                                 size_t(at - reinterpret_cast<uintptr_t>(info.dli_fbase)));
                else
                    std::fprintf(f, " ?+0x%zx", size_t(at));
            }
            std::fputc('\n', f);
        }
        std::fclose(f);
    }
    inHook = false;
}

uint64_t AllCalls() {
    return heapCalls.load(std::memory_order_relaxed);
}
uint64_t SdlCalls() {
    return tess::SdlHeapCounter::HeapAllocations();
}
}  // namespace

// The C library's own entry points, which these forward to.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    Count();
    return __libc_realloc(p, size);
}
void* reallocarray(void* p, size_t count, size_t size) {
    Count();
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, bytes);
}
void* memalign(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* valloc(size_t size) {
    Count();
    return __libc_valloc(size);
}
void* pvalloc(size_t size) {
    Count();
    return __libc_pvalloc(size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    Count();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}
}

namespace {
// Before main, before SDL allocates anything.
[[maybe_unused]] const bool installed = [] {
    const bool sdl = tess::SdlHeapCounter::Install();
    tess::HeapCounter::Install(AllCalls, sdl ? SdlCalls : nullptr, Watch);
    if (const char* file = std::getenv("TESS_HEAP_BACKTRACE"); file && *file) {
        void* warm[2];
        inHook = true;
        backtrace(warm, 2);  // loads the unwinder now, not inside a watched stretch
        inHook = false;
        backtraceFile = file;
    }
    return true;
}();
}  // namespace
#endif
