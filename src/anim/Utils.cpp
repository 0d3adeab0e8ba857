/*
 * Moves, scales and turns transforms over several frames as coroutines, and draws random numbers
 * from a source chosen on each call. The three vector tweens hand over to one shared loop that
 * differs only in the property it reads and writes. The parabolic flight first computes its
 * points, then awaits one speed-based move per point. Objects may go away while a routine is
 * suspended, so each loop resolves its handle again before it writes.
 */
#include "anim/Utils.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/sdk/TournamentPlatform.h"

namespace tess {

namespace {

enum class Property { Position, LocalPosition, LocalScale };

Vec3 Read(const Transform& t, Property p) {
    switch (p) {
        case Property::Position: return t.Position();
        case Property::LocalPosition: return t.localPosition;
        case Property::LocalScale: return t.localScale;
    }
    return {};
}

void Write(Transform& t, Property p, Vec3 v) {
    switch (p) {
        case Property::Position: t.SetPosition(v); break;
        case Property::LocalPosition: t.localPosition = v; break;
        case Property::LocalScale: t.localScale = v; break;
    }
}

// The step count is computed in single precision, as the durations are floats.
float StepCount(float duration) { return std::ceil(duration * 60.0f); }

// One algorithm for the three vector tweens. If the object goes away the tween ends.
Routine VectorTween(TransformHandle handle, Vec3 target, float duration, Property property) {
    // The default 0.2 gives 12 steps: in float the product rounds to exactly 12, while in double
    // the slight excess of 0.2f would make it 13.
    const float max = StepCount(duration);
    // Written as a negation so that NaN is refused too. A duration of 0 leaves the object where it
    // is, not on the target.
    if (!(max > 0)) co_return;
    Transform* transform = handle.Get();
    if (!transform) co_return;
    // Read once, so a change made to the property by other code during the tween is overwritten by
    // the next step.
    const Vec3 start = Read(*transform, property);
    for (int i = 0; static_cast<float>(i) < max; ++i) {
        transform = handle.Get();
        if (!transform) co_return;
        Write(*transform, property, Vec3::Lerp(start, target, static_cast<float>(i + 1) / max));
        co_await NextFrame();
    }
}

}  // namespace

int Utils::GetRandomNumber(int min, int max) {
    TournamentPlatform& platform = TournamentPlatform::Current();
    if (platform.MatchInProgress()) return platform.FairRandomRange(min, max);
    return Engine::Current().Rand().Range(min, max);
}

Routine Utils::MoveTo(TransformHandle transform, Vec3 position, float duration) {
    return VectorTween(transform, position, duration, Property::Position);
}

Routine Utils::MoveToLocal(TransformHandle transform, Vec3 position, float duration) {
    return VectorTween(transform, position, duration, Property::LocalPosition);
}

Routine Utils::ScaleTo(TransformHandle transform, Vec3 scale, float duration) {
    return VectorTween(transform, scale, duration, Property::LocalScale);
}

Routine Utils::RotateTo(TransformHandle handle, Vec3 rotation, float duration) {
    const float max = StepCount(duration);
    if (!(max > 0)) co_return;
    Transform* transform = handle.Get();
    if (!transform) co_return;
    const Quat start = transform->localRotation;
    // The angles become a quaternion once, and the steps blend orientations, not the three angles.
    const Quat end = Quat::Euler(rotation);
    for (int i = 0; static_cast<float>(i) < max; ++i) {
        transform = handle.Get();
        if (!transform) co_return;
        transform->localRotation = Quat::Lerp(start, end, static_cast<float>(i + 1) / max);
        co_await NextFrame();
    }
}

Routine Utils::MoveToPosition(TransformHandle handle, Vec3 position, float speed) {
    Transform* transform = handle.Get();
    if (!transform) co_return;
    // Holds each distance so far; a repeat of any of them ends the move, which stops an endless
    // approach. With speed 0 and distance 5, the 5 is stored, comes again a frame later, and the
    // object is put on the target.
    std::vector<float> prevMagnitudes;
    float magnitude = (position - transform->Position()).Length();
    while ((transform = handle.Get())) {
        bool seen = std::find(prevMagnitudes.begin(), prevMagnitudes.end(), magnitude) != prevMagnitudes.end();
        if (seen || magnitude <= 0.1f) {
            transform->SetPosition(position);
            co_return;
        }
        prevMagnitudes.push_back(magnitude);
        float step = speed * static_cast<float>(Engine::Current().DeltaTime());
        transform->SetPosition(Vec3::MoveTowards(transform->Position(), position, step));
        // Tested only after the next frame: from distance 1 a step of 0.95 leaves 0.05, and the
        // snap follows one frame later. A move that starts within 0.1 snaps without waiting.
        magnitude = (position - transform->Position()).Length();
        co_await NextFrame();
    }
}

std::vector<Vec3> Utils::GetParabolicPositions(const Transform& startPoint, const Transform& endPoint,
                                               int totalPoints, float entricity) {
    const Vec3 s = startPoint.Position();
    const Vec3 e = endPoint.Position();
    const float dx = e.x - s.x;
    const float dy = e.y - s.y;
    const float n = static_cast<float>(totalPoints);
    // The sign flips when the start is higher, so the same entricity bends the curve the other
    // way.
    const float ecc = entricity * (s.y > e.y ? -1.0f : 1.0f);
    // Solves k * dx + ecc * dx * dx = dy, so the curve meets the end point; the two x values must
    // differ. For dx 4, dy 2, ecc 0.5, k is -1.5, and at x = 4 y is -6 + 8 = 2.
    const float k = (dy - dx * (dx * ecc)) / dx;
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(std::max(totalPoints, 0)));
    // The first point is the start itself and the end is left out: 4 points over dx 4 lie at x =
    // 0, 1, 2 and 3.
    for (int i = 0; i < totalPoints; ++i) {
        float x = (dx / n) * static_cast<float>(i);
        float y = k * x + x * (ecc * x);
        points.push_back(s + Vec3(x, y, 0));
    }
    return points;
}

Routine Utils::MoveToPositionByParabola(TransformHandle source, TransformHandle startPoint, TransformHandle endPoint,
                                        int totalPoints, float entricity, float speed,
                                        std::function<void()> onSuccess) {
    const Transform* start = startPoint.Get();
    const Transform* end = endPoint.Get();
    if (!start || !end) co_return;
    std::vector<Vec3> points = GetParabolicPositions(*start, *end, totalPoints, entricity);
    for (Vec3 point : points) {
        if (!source.IsAlive()) co_return;
        Routine leg = MoveToPosition(source, point, speed);
        co_await leg;
    }
    // Looked up again because the end may have moved or gone during the flight; the last leg goes
    // to where it is now.
    end = endPoint.Get();
    if (!end || !source.IsAlive()) co_return;
    Routine last = MoveToPosition(source, end->Position(), speed);
    co_await last;
    if (onSuccess) onSuccess();
}

}  // namespace tess
