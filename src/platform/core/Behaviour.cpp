#include "platform/core/Behaviour.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/RoutineScheduler.h"

namespace tess {

Behaviour::~Behaviour() {
    // Normally already stopped when the object was destroyed; this covers engine teardown.
    ForEachRoutine([&](RoutineSlot& slot) {
        engine().Routines().Stop(slot);
        slot.owner = nullptr;
    });
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    gameObject().engine().OnBehaviourEnabledChanged(*this);
}

bool Behaviour::IsActiveAndEnabled() const { return enabled_ && gameObject().ActiveInHierarchy(); }

RoutineHandle Behaviour::StartCoroutine(Routine routine, RoutineName name) {
    if (!gameObject().ActiveInHierarchy() || gameObject().IsDestroyed()) {
        Log::Warning("routine not started: object " + gameObject().name + " is inactive");
        return {};
    }
    return engine().Routines().Start(*this, std::move(routine), name);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
    auto slot = handle.Lock();
    if (slot && slot->owner == this) engine().Routines().Stop(*slot);
}

// Stopping one routine can end others of the list (it swap-removes itself, and its frame's objects
// go with it): the slots are taken from a copy, in order, kept on the stack when the list is short.
template <class F>
void Behaviour::ForEachRoutine(F&& f) {
    constexpr size_t OnStack = 32;
    if (routines_.size() <= OnStack) {
        RoutineSlot* copy[OnStack];
        const size_t n = routines_.size();
        std::copy(routines_.begin(), routines_.end(), copy);
        for (size_t i = 0; i < n; ++i) f(*copy[i]);
    } else {
        std::vector<RoutineSlot*> copy(routines_.begin(), routines_.end());
        for (RoutineSlot* slot : copy) f(*slot);
    }
}

void Behaviour::StopCoroutine(std::string_view name) {
    ForEachRoutine([&](RoutineSlot& slot) {
        if (slot.name == name) engine().Routines().Stop(slot);
    });
}

void Behaviour::StopAllCoroutines() {
    ForEachRoutine([&](RoutineSlot& slot) { engine().Routines().Stop(slot); });
}

void Behaviour::AttachRoutine(RoutineSlot* slot) {
    // Room for a few at once on the first: later animations of this behaviour never grow the list.
    if (routines_.capacity() == 0) routines_.reserve(4);
    slot->ownerIndex = routines_.size();
    routines_.push_back(slot);
}

// Swap-remove: the order of a behaviour's own list does not matter (the scheduler keeps start order).
void Behaviour::DetachRoutine(RoutineSlot* slot) {
    size_t i = slot->ownerIndex;
    if (i >= routines_.size() || routines_[i] != slot) return;
    routines_[i] = routines_.back();
    routines_[i]->ownerIndex = i;
    routines_.pop_back();
}

}  // namespace tess
