/*
 * Plays the bonus badge as one coroutine of two 30-frame loops with a hold between them. Show
 * makes sure the home position is recorded, then ShowAnimated resets the badge and trail to their
 * starting state and computes each frame from the fixed end points, not from the previous frame.
 * Scene objects are reached through handles that are tested again after waits, and losing the
 * badge ends the routine.
 */
#include "screen/TimeBoosterEffect.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/GameObject.h"
#include "platform/core/Quat.h"
#include "platform/core/Transform.h"
#include "platform/ui/Text.h"

namespace tess {

namespace {
constexpr Vec3 StartEuler{1, 1, 1};
constexpr Vec3 EndEuler{0, 0, 360};  // one full turn about the screen axis, ending upright
}  // namespace

std::string TimeBoosterEffect::Format(int seconds) {
    seconds = std::max(seconds, 0);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "+%d:%02d", seconds / 60, seconds % 60);
    return buffer;
}

void TimeBoosterEffect::Start() {
    // A Show that came before the first frame has recorded home already, and it must not be
    // replaced by a later position.
    if (!hasHome_) CacheHome();
}

void TimeBoosterEffect::CacheHome() {
    if (content) cachedPosition = content->Position();
    hasHome_ = true;
}

void TimeBoosterEffect::Show(int seconds) {
    // A show bound to something that fires before our first frame still starts from home.
    if (!hasHome_) CacheHome();
    StartCoroutine(ShowAnimated(seconds), "ShowAnimated");
}

Routine TimeBoosterEffect::ShowAnimated(int seconds) {
    if (!content) co_return;
    // The badge, trail and target belong to the scene and may go before this routine does.
    Handle<GameObject> badge(&content->gameObject());
    Handle<GameObject> trail(particleEffect ? &particleEffect->gameObject() : nullptr);
    Handle<GameObject> target(targetContent ? &targetContent->gameObject() : nullptr);
    // A local copy keeps the start of the flight fixed if cachedPosition changes while the routine
    // runs.
    const Vec3 home = cachedPosition;

    badge->transform.SetPosition(home);
    badge->SetActive(true);
    if (trail) {
        trail->SetActive(false);
        trail->transform.localPosition = Vec3::Zero();
    }
    if (label) label->text = Format(seconds);

    const float steps = static_cast<float>(Steps);
    for (int i = 0; i < Steps; ++i) {
        if (!badge) co_return;
        const float t = static_cast<float>(i + 1) / steps;
        badge->transform.localScale = Vec3::Lerp(Vec3::Zero(), Vec3::One(), t);
        // The angles are interpolated before conversion because 0 and 360 degrees are the same
        // rotation, and blending between two equal rotations would not spin the badge.
        badge->transform.SetRotation(Quat::Euler(Vec3::Lerp(StartEuler, EndEuler, t)));
        co_await NextFrame();
    }

    co_await WaitForSeconds(HoldSeconds);

    if (trail) trail->SetActive(true);
    // Without a target the goal is home, so the badge shrinks in place. If the target goes away
    // during the flight, the goal stays at its last known position.
    Vec3 goal = target ? target->transform.Position() : home;
    for (int i = 0; i < Steps; ++i) {
        if (!badge) co_return;
        const float t = static_cast<float>(i + 1) / steps;
        if (target) goal = target->transform.Position();  // a moving target is followed
        const Vec3 p = Vec3::Lerp(home, goal, t);
        if (trail) trail->transform.SetPosition(p);
        badge->transform.SetPosition(p);
        // At i = 14, t is 0.5: the badge is halfway to the goal at scale 0.55.
        badge->transform.localScale = Vec3::Lerp(Vec3::One(), Vec3::One() * EndScale, t);
        co_await NextFrame();
    }
    if (badge) badge->SetActive(false);
}

}  // namespace tess
