#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/ServiceContext.h"

namespace tess {

// The first component that `pick` finds on an active object of the current engine's loaded scenes, in
// creation order (nullptr without an engine). Out of line, so a singleton's users need not see the engine.
Component* FindFirstInLoadedScenes(Component* (*pick)(GameObject&));

// Base of behaviours that exist once on screen. Instance finds the one T of the loaded scenes and caches
// it; once that object is gone (its scene unloaded, say) the next access searches again.
template <class T>
class Singleton : public Behaviour {
public:
    static T* Instance() {
        (void)resets_;
        T* cached = instance_.Get();
        if (!cached) {
            cached = static_cast<T*>(
                FindFirstInLoadedScenes([](GameObject& o) -> Component* { return o.GetComponent<T>(); }));
            instance_ = Handle<T>(cached);
        }
        return cached;
    }
    // Forgets the one found (a new run looks again).
    static void ResetInstance() { instance_.Reset(); }

private:
    static inline Handle<T> instance_;
    // Put back with every other process-wide state (ServiceContext::ResetStatics), registered before
    // main for every T whose Instance is used.
    static inline const bool resets_ = ServiceContext::OnReset(&Singleton::ResetInstance);
};

}  // namespace tess
