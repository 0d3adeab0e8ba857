#pragma once

#include <benchmark/benchmark.h>

#include "platform/core/HeapCounter.h"

namespace tess::bench {

// Heap calls as the game's own executable counts them: the malloc-level hook (src/app/MallocHook.cpp,
// linked into each benchmark that reports them) sees every allocation of the process, SDL's and the
// C++ library's included; SDL's own share is counted apart.
using HeapCalls = tess::HeapCalls;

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
