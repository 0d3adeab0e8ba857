#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace tess {

struct RoutineSlot;

// A scripted component with the engine lifecycle: Awake and OnEnable when built (if active), Start
// before its first Update, Update every frame while active and enabled, OnDisable, OnDestroy, and
// OnApplicationPause. Switching a behaviour off stops its Update and pointer notifications but not its
// routines; hiding or destroying its object stops them.
class Behaviour : public Component {
public:
    Behaviour() : Component(0, true) {}
    ~Behaviour() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Runs the routine at once up to its first wait. Refused (with a warning) on a hidden object.
    RoutineHandle StartCoroutine(Routine routine, RoutineName name = {});
    void StopCoroutine(const RoutineHandle& handle);
    void StopCoroutine(std::string_view name);
    void StopAllCoroutines();
    size_t RunningRoutineCount() const { return routines_.size(); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

protected:
    explicit Behaviour(unsigned kind) : Component(kind, true) {}

private:
    // Most behaviours never override Update: the first call of this one tells the engine so, and the
    // per-frame walk leaves the behaviour out from then on. Private, so that an override cannot call it
    // and take itself out of the walk; overrides may still be public.
    virtual void Update() { hasNoUpdate_ = true; }

    friend class GameObject;
    friend class Engine;
    friend class RoutineScheduler;

    void AttachRoutine(RoutineSlot* slot);
    template <class F>
    void ForEachRoutine(F&& f);
    void DetachRoutine(RoutineSlot* slot);

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable ran and OnDisable has not
    bool destroyNotified_ = false;
    bool queuedForStart_ = false;  // in the engine's list of behaviours still waiting for Start
    bool inUpdateList_ = false;    // in the engine's list of switched-on behaviours
    bool hasNoUpdate_ = false;     // its Update is the empty default one
    uint64_t order_ = 0;           // creation order
    // From the routine pool: a behaviour's first animations take no heap call either.
    PoolVector<RoutineSlot*> routines_;
};

}  // namespace tess
