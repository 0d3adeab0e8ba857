#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"

namespace tess {

class Text;
class Transform;

// The bonus-seconds badge: it spins and grows at its home position, holds for half a second, then shrinks
// while flying to a target with a particle trail following it, and disappears. Purely visual: the match
// time is not touched. Show is bound to scene events.
//
// Scene setup: the behaviour lives on an object that stays shown (hiding the badge must not stop the
// routine); `content` is the badge (a child carrying `label`), `particleEffect` the trail, `targetContent`
// whatever the badge flies into (the countdown, say). The badge's position on the first frame is its home.
class TimeBoosterEffect : public Behaviour {
public:
    static constexpr int Steps = 30;            // frames of the appear and of the flight
    static constexpr double HoldSeconds = 0.5;  // pause between them
    static constexpr float EndScale = 0.1f;     // the badge's scale when it reaches the target

    Transform* content = nullptr;
    Text* label = nullptr;
    Transform* particleEffect = nullptr;
    Transform* targetContent = nullptr;
    Vec3 cachedPosition;

    void Start() override;

    void Show(int seconds);
    Routine ShowAnimated(int seconds);

    // "+{0:D1}:{1:D2}": 15 -> "+0:15", 90 -> "+1:30". Negative counts read +0:00.
    static std::string Format(int seconds);

private:
    void CacheHome();

    bool hasHome_ = false;
};

}  // namespace tess
