#include "platform/core/Routine.h"

#include "platform/core/Engine.h"
#include "platform/core/RoutineScheduler.h"

namespace tess {

bool Routine::await_suspend(HandleType caller) {
    caller.promise().child = h_;
    caller.promise().wait.kind = RoutineWait::Kind::Child;
    h_.promise().parent = caller;
    h_.resume();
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
    w.frame = engine.FrameCount();
    w.resumeAt = engine.Time() + seconds;
}

void WaitUntil::await_suspend(Routine::HandleType h) {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Kind::Until;
    w.frame = Engine::Current().FrameCount();
    w.predicate = std::move(predicate);
}

void WaitWhile::await_suspend(Routine::HandleType h) {
    auto& w = h.promise().wait;
    w.kind = RoutineWait::Kind::While;
    w.frame = Engine::Current().FrameCount();
    w.predicate = std::move(predicate);
}

bool RoutineHandle::IsRunning() const {
    auto slot = slot_.lock();
    return slot && !slot->finished && !slot->stopRequested;
}

void RoutineHandle::Stop() const {
    auto slot = slot_.lock();
    if (slot && !slot->finished) Engine::Current().Routines().Stop(*slot);
}

}  // namespace tess
