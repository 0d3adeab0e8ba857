#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Routine.h"

namespace tess {

class Behaviour;

// One started routine: the root coroutine and its bookkeeping.
struct RoutineSlot {
    Routine root;
    Behaviour* owner = nullptr;
    const char* name = "";       // a literal (see RoutineName)
    bool finished = false;       // ran to its end or was stopped
    bool stopRequested = false;  // stopped while its code was on the stack
    int running = 0;             // > 0 while the coroutine is being resumed
    size_t ownerIndex = 0;       // position in the owner's list, for constant-time removal
};

// Resumes started routines once per frame, in the order they were started.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    // Room for `n` routines at once, taken now (a scene about to be played) rather than in a frame.
    void Reserve(size_t n) { slots_.reserve(n); }
    size_t Capacity() const { return slots_.capacity(); }
    ~RoutineScheduler();

    // Runs the routine at once up to its first wait; returns a handle that observes it.
    RoutineHandle Start(Behaviour& owner, Routine routine, RoutineName name);
    void Stop(RoutineSlot& slot);
    // Resumes every routine whose wait is over. frame and time are the current frame's.
    void ResumeAll(int64_t frame, double time);
    size_t Count() const { return live_; }

private:
    void Run(RoutineSlot& slot, int64_t frame, double time, bool first);
    void Finish(RoutineSlot& slot);
    void Compact();

    std::vector<std::shared_ptr<RoutineSlot>> slots_;
    size_t live_ = 0;
    int walking_ = 0;
};

}  // namespace tess
