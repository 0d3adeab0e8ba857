/*
 * Turns heap-call totals and elapsed seconds into per-frame benchmark counters, dividing by
 * iterations times frames per iteration, so the reports belong after the timed loop.
 */
#include "HeapCount.h"

namespace tess::bench {

bool HeapCountingAvailable() { return HeapCounter::Available(); }

HeapCalls HeapCallsSoFar() { return HeapCounter::SoFar(); }

void ReportHeapCalls(benchmark::State& state, const HeapCalls& since, double framesPerIteration) {
    // The closing count is taken here, so heap calls made between the loop's end and this call are
    // included.
    ReportCountedHeapCalls(state, HeapCallsSoFar() - since, framesPerIteration);
}

void ReportCountedHeapCalls(benchmark::State& state, const HeapCalls& d, double framesPerIteration) {
    // Without the hook both counters are left out rather than shown as a misleading zero.
    if (!HeapCountingAvailable()) return;
    // Five iterations of 61 frames give 305; a zero total reports 0 instead of dividing by zero.
    const double frames = double(state.iterations()) * framesPerIteration;
    // Plain values (no rate, no averaging by the library): the division is done here.
    state.counters["heap_calls"] = benchmark::Counter(frames > 0 ? double(d.all) / frames : 0, benchmark::Counter::kDefaults);
    state.counters["sdl_heap_calls"] = benchmark::Counter(frames > 0 ? double(d.sdl) / frames : 0, benchmark::Counter::kDefaults);
}

void ReportFrameShare(benchmark::State& state, double seconds, double framesPerIteration) {
    constexpr double FrameBudgetSeconds = 1.0 / 60.0;
    const double frames = double(state.iterations()) * framesPerIteration;
    // For example, 0.5 s over 300 frames is 1/600 s each, or 10 percent of the budget.
    state.counters["frame_pct"] =
        benchmark::Counter(frames > 0 ? 100.0 * seconds / frames / FrameBudgetSeconds : 0, benchmark::Counter::kDefaults);
}

}  // namespace tess::bench
