/*
 * Writes interpolated floats straight through stored pointers, which also serve as the key by
 * which Start, Cancel and IsFading find a fade.
 */
#include "platform/core/FadeService.h"

#include <algorithm>

namespace tess {

void FadeService::Start(const Object& owner, float* value, float target, double duration, double now) {
    Cancel(value);
    if (duration <= 0) {
        *value = target;
        return;
    }
    fades_.push_back({Handle<const Object>(&owner), value, *value, target, now, duration});
}

void FadeService::Cancel(const float* value) {
    std::erase_if(fades_, [value](const Fade& f) { return f.value == value; });
}

bool FadeService::IsFading(const float* value) const {
    return std::any_of(fades_.begin(), fades_.end(), [value](const Fade& f) { return f.value == value; });
}

void FadeService::Advance(double now) {
    std::erase_if(fades_, [now](Fade& f) {
        // The owner is checked before the pointer is used, because the value may have gone with
        // it.
        if (!f.owner.IsAlive()) return true;
        double t = std::clamp((now - f.start) / f.duration, 0.0, 1.0);
        // The target itself is stored, so no rounding from the interpolation remains.
        if (t >= 1.0 - 1e-9) {
            *f.value = f.target;
            return true;
        }
        *f.value = f.from + (f.target - f.from) * static_cast<float>(t);
        return false;
    });
}

}  // namespace tess
