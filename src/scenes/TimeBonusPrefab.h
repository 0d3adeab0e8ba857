#pragma once

namespace tess {

class GameObject;
class TimeBoosterEffect;
class Transform;

// The bonus-seconds badge over the board (a yellow pill with the clock and "+m:ss") and its sparkle trail,
// hidden until TimeBoosterEffect::Show; it flies into `target` (the countdown, say). Nothing on it catches
// the pointer.
class TimeBonusPrefab {
public:
    static TimeBoosterEffect* Build(GameObject* canvasRoot, Transform* target);
};

}  // namespace tess
