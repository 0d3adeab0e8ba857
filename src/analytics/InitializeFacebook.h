#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

// Starts the social SDK when created and records an app activation once it is ready.
class InitializeFacebook : public Behaviour {
public:
    void Awake() override;

private:
    // Static: the SDK may answer after this object is gone.
    static void InitCallback();
};

}  // namespace tess
