#pragma once

#include <cstdint>

namespace tess {

// Heap calls of the whole process (every malloc, calloc, realloc and aligned allocation: operator new
// and every shared library's included), with SDL's own share counted apart. The counting is done by a
// malloc-level hook that only the game's and the benchmarks' executables link (src/app/MallocHook.cpp);
// it installs itself here before main. Without it (tests, sanitizer builds, a browser page) nothing is
// counted and Available() is false.
struct HeapCalls {
    uint64_t all = 0;
    uint64_t sdl = 0;  // of all, those SDL made through its allocator
    HeapCalls operator-(const HeapCalls& o) const { return {all - o.all, sdl - o.sdl}; }
    HeapCalls& operator+=(const HeapCalls& o) {
        all += o.all;
        sdl += o.sdl;
        return *this;
    }
};

class HeapCounter {
public:
    using Reader = uint64_t (*)();
    using Watcher = void (*)(bool on);
    // The hook's readers: every heap call, and SDL's (null when SDL's could not be routed through it);
    // and what Watch calls.
    static void Install(Reader all, Reader sdl, Watcher watch);
    static bool Available();
    // Calls so far; zeros without the hook.
    static HeapCalls SoFar();
    // Brackets the stretches whose calls should be zero (frames). With TESS_HEAP_BACKTRACE=FILE in the
    // environment, the hook appends the call stack of each heap call made inside them to FILE
    // (frames as binary+offset, for addr2line) when the stretch ends, after a line "stretch N" (the
    // N-th stretch watched).
    static void Watch(bool on);
};

}  // namespace tess
