#include "platform/core/RoutineScheduler.h"

#include <algorithm>

#include "platform/core/Behaviour.h"

namespace tess {

namespace {
// Waits compare game time with a little slack, so 60 steps of 1/60 s make exactly one second and a
// duration written as a float (0.2f is 0.2000000030 s) still ends on its frame.
constexpr double TimeSlack = 1e-6;

bool Ready(const RoutineWait& w, int64_t frame, double time) {
    using K = RoutineWait::Kind;
    switch (w.kind) {
        case K::None: return true;
        case K::NextFrame: return frame > w.frame;
        case K::Seconds: return frame > w.frame && time + TimeSlack >= w.resumeAt;
        case K::Until: return frame > w.frame && (*w.predicate)();
        case K::While: return frame > w.frame && !(*w.predicate)();
        case K::Child: return false;
    }
    return false;
}
}  // namespace

RoutineScheduler::~RoutineScheduler() {
    for (auto& slot : slots_)
        if (!slot->finished) {
            slot->finished = true;
            slot->root = Routine();
        }
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine, RoutineName name) {
    if (!routine.Valid() || routine.Done()) return {};
    // The slot and its shared count in one pooled block.
    auto slot = std::allocate_shared<RoutineSlot>(PoolAllocator<RoutineSlot>());
    slot->root = std::move(routine);
    slot->owner = &owner;
    slot->name = name.c_str();
    slot->root.RawHandle().promise().stopRequested = &slot->stopRequested;
    slots_.push_back(slot);
    ++live_;
    owner.AttachRoutine(slot.get());
    Run(*slot, 0, 0, true);
    return RoutineHandle(slot);
}

void RoutineScheduler::Run(RoutineSlot& slot, int64_t frame, double time, bool first) {
    if (!slot.root.TiesAlive()) {
        // The object whose code one of these frames runs is gone: nothing of the chain may resume.
        Finish(slot);
        return;
    }
    ++slot.running;
    auto leaf = slot.root.RawHandle();
    while (leaf.promise().child) leaf = leaf.promise().child;
    if (first || Ready(leaf.promise().wait, frame, time)) {
        leaf.promise().wait = {};
        leaf.resume();
        // A finished inner routine hands control back to the one awaiting it, in the same frame.
        while (leaf.done() && leaf.promise().parent && !slot.stopRequested) {
            auto parent = leaf.promise().parent;
            parent.promise().child = {};
            parent.promise().wait = {};
            parent.resume();
            leaf = parent;
        }
    }
    --slot.running;
    if (slot.running == 0 && (slot.stopRequested || slot.root.Done())) Finish(slot);
}

void RoutineScheduler::Stop(RoutineSlot& slot) {
    if (slot.finished) return;
    if (slot.running > 0) {
        // Its code is on the stack: tear it down once it suspends.
        slot.stopRequested = true;
        return;
    }
    Finish(slot);
}

void RoutineScheduler::Finish(RoutineSlot& slot) {
    if (slot.finished) return;
    slot.finished = true;
    --live_;
    if (slot.owner) slot.owner->DetachRoutine(&slot);
    slot.root = Routine();  // destroys the coroutine frames, inner ones with it
    if (walking_ == 0) Compact();
}

void RoutineScheduler::ResumeAll(int64_t frame, double time) {
    ++walking_;
    // Routines started during the walk wait at least until the next frame, so the bound is fixed.
    const size_t count = slots_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineSlot& slot = *slots_[i];
        if (slot.finished || slot.stopRequested) continue;
        Run(slot, frame, time, false);
    }
    --walking_;
    if (walking_ == 0) Compact();
}

void RoutineScheduler::Compact() {
    if (live_ == slots_.size()) return;
    std::erase_if(slots_, [](const std::shared_ptr<RoutineSlot>& s) { return s->finished; });
}

}  // namespace tess
