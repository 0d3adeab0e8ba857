#pragma once

#include <vector>

#include "platform/core/Object.h"

namespace tess {

// Linear display-alpha fades. A graphic owns its alpha value; the service moves it from its value at the
// start of the fade to the target over the duration, at the end of each frame. A new fade of the same
// value replaces the running one; a duration of 0 (or less) sets the target at once.
class FadeService {
public:
    void Start(const Object& owner, float* value, float target, double duration, double now);
    void Cancel(const float* value);
    bool IsFading(const float* value) const;
    void Advance(double now);
    size_t Count() const { return fades_.size(); }
    // Room for `n` fades at once, taken now (a scene about to be played) rather than in a frame.
    void Reserve(size_t n) { fades_.reserve(n); }
    size_t Capacity() const { return fades_.capacity(); }

private:
    struct Fade {
        Handle<const Object> owner;
        float* value;
        float from;
        float target;
        double start;
        double duration;
    };
    std::vector<Fade> fades_;
};

}  // namespace tess
