#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace tess {

// Base of behaviours that exist once on screen. Instance finds the one T of the loaded scenes and caches
// it; once that object is gone (its scene unloaded, say) the next access searches again.
template <class T>
class Singleton : public Behaviour {
public:
    static T* Instance() {
        T* cached = instance_.Get();
        if (!cached) {
            Engine* engine = Engine::CurrentOrNull();
            cached = engine ? engine->FindObjectOfType<T>() : nullptr;
            instance_ = Handle<T>(cached);
        }
        return cached;
    }
    // Tests start from a clean slate.
    static void ResetInstance() { instance_.Reset(); }

private:
    static inline Handle<T> instance_;
};

}  // namespace tess
