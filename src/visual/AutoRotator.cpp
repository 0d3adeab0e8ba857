/*
 * Scales the turn by frame time (90 degrees per second over 0.02 s is 1.8 degrees) and
 * renormalizes so rounding errors don't build up.
 */
#include "visual/AutoRotator.h"

#include "platform/core/Engine.h"

namespace tess {

void AutoRotator::Update() {
    Transform& t = transform();
    t.localRotation = (t.localRotation * Quat::Euler(speed * float(engine().DeltaTime()))).Normalized();
}

}  // namespace tess
