#include "platform/core/Routine.h"

#include "platform/core/Engine.h"
#include "platform/core/RoutineScheduler.h"

namespace tess {

bool Routine::await_suspend(HandleType caller) {
    caller.promise().child = h_;
    caller.promise().wait.kind = RoutineWait::Kind::Child;
    h_.promise().parent = caller;
    h_.promise().stopRequested = caller.promise().stopRequested;
    h_.resume();
    // Stopped while it ran (it stopped its own routines, or hid its object): the caller stays suspended
    // and the scheduler tears the chain down.
    if (h_.done() && caller.promise().stopRequested && *caller.promise().stopRequested) return true;
    if (h_.done()) {
        // Ended without waiting: the caller goes on in this frame.
        caller.promise().child = {};
        caller.promise().wait = {};
        return false;
    }
    return true;
}

void NextFrame::await_suspend(Routine::HandleType h) const {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Kind::NextFrame;
    w.frame = Engine::Current().FrameCount();
}

void WaitForSeconds::await_suspend(Routine::HandleType h) const {
    auto& w = h.promise().wait;
    const Engine& engine = Engine::Current();
    w.kind = RoutineWait::Kind::Seconds;
    // Even a wait of zero seconds begun in frame 10 ends in frame 11 at the earliest.
    w.frame = engine.FrameCount();
    w.resumeAt = engine.Time() + seconds;
}

void PredicateWait::Awaiter::await_suspend(Routine::HandleType h) const {
    auto& w = h.promise().wait;
    w.kind = wait->sense_ == Sense::Until ? RoutineWait::Kind::Until : RoutineWait::Kind::While;
    w.frame = Engine::Current().FrameCount();
    w.predicate = &wait->predicate_;
}

bool RoutineHandle::IsRunning() const {
    auto slot = slot_.lock();
    // A routine stopped from its own code counts as ended at once, before its frame is destroyed.
    return slot && !slot->finished && !slot->stopRequested && slot->root.TiesAlive();
}

void RoutineHandle::Stop() const {
    auto slot = slot_.lock();
    if (slot && !slot->finished) Engine::Current().Routines().Stop(*slot);
}

}  // namespace tess
