#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace tess::bench {

// Heap calls of the whole process, counted where every allocation ends up: the C library's malloc,
// calloc, realloc and aligned allocations (operator new included, and every shared library's). SDL's
// own share is counted apart through SDL's allocator hook.
struct HeapCalls {
    uint64_t all = 0;
    uint64_t sdl = 0;
    HeapCalls operator-(const HeapCalls& o) const { return {all - o.all, sdl - o.sdl}; }
};

// False where the counting hook cannot be built (sanitizer builds own malloc).
bool HeapCountingAvailable();
HeapCalls HeapCallsSoFar();

// Adds heap_calls and sdl_heap_calls as averages per iteration (frames, usually); `since` is the count
// taken just before the timed loop.
void ReportHeapCalls(benchmark::State& state, const HeapCalls& since, double framesPerIteration = 1);
// The same for calls counted piecewise (set-up left out): `counted` over all iterations.
void ReportCountedHeapCalls(benchmark::State& state, const HeapCalls& counted, double framesPerIteration = 1);

// frame_pct: the share of a 60 fps frame (16.7 ms) one iteration takes, in percent, as a plain number.
void ReportFrameShare(benchmark::State& state, double seconds, double framesPerIteration = 1);

}  // namespace tess::bench
