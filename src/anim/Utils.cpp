#include "anim/Utils.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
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

// One algorithm for the three vector tweens. The object is held by handle: if it goes away the tween ends.
Routine VectorTween(Transform& transform, Vec3 target, float duration, Property property) {
    Handle<GameObject> object(&transform.gameObject());
    const float max = StepCount(duration);
    const Vec3 start = Read(transform, property);
    for (int i = 0; static_cast<float>(i) < max; ++i) {
        if (!object.IsAlive()) co_return;
        Write(transform, property, Vec3::Lerp(start, target, static_cast<float>(i + 1) / max));
        co_await NextFrame();
    }
}

}  // namespace

int Utils::GetRandomNumber(int min, int max) {
    TournamentPlatform& platform = TournamentPlatform::Current();
    if (platform.MatchInProgress()) return platform.FairRandomRange(min, max);
    return Engine::Current().Rand().Range(min, max);
}

Routine Utils::MoveTo(Transform& transform, Vec3 position, float duration) {
    return VectorTween(transform, position, duration, Property::Position);
}

Routine Utils::MoveToLocal(Transform& transform, Vec3 position, float duration) {
    return VectorTween(transform, position, duration, Property::LocalPosition);
}

Routine Utils::ScaleTo(Transform& transform, Vec3 scale, float duration) {
    return VectorTween(transform, scale, duration, Property::LocalScale);
}

Routine Utils::RotateTo(Transform& transform, Vec3 rotation, float duration) {
    Handle<GameObject> object(&transform.gameObject());
    const float max = StepCount(duration);
    const Quat start = transform.localRotation;
    const Quat end = Quat::Euler(rotation);
    for (int i = 0; static_cast<float>(i) < max; ++i) {
        if (!object.IsAlive()) co_return;
        transform.localRotation = Quat::Lerp(start, end, static_cast<float>(i + 1) / max);
        co_await NextFrame();
    }
}

Routine Utils::MoveToPosition(Transform& transform, Vec3 position, float speed) {
    Handle<GameObject> object(&transform.gameObject());
    std::vector<float> prevMagnitudes;
    float magnitude = (position - transform.Position()).Length();
    while (object.IsAlive()) {
        bool seen = std::find(prevMagnitudes.begin(), prevMagnitudes.end(), magnitude) != prevMagnitudes.end();
        if (seen || magnitude <= 0.1f) {
            transform.SetPosition(position);
            co_return;
        }
        prevMagnitudes.push_back(magnitude);
        float step = speed * static_cast<float>(Engine::Current().DeltaTime());
        transform.SetPosition(Vec3::MoveTowards(transform.Position(), position, step));
        magnitude = (position - transform.Position()).Length();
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
    const float ecc = entricity * (s.y > e.y ? -1.0f : 1.0f);
    const float k = (dy - dx * (dx * ecc)) / dx;
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(std::max(totalPoints, 0)));
    for (int i = 0; i < totalPoints; ++i) {
        float x = (dx / n) * static_cast<float>(i);
        float y = k * x + x * (ecc * x);
        points.push_back(s + Vec3(x, y, 0));
    }
    return points;
}

Routine Utils::MoveToPositionByParabola(Transform& source, const Transform& startPoint, const Transform& endPoint,
                                        int totalPoints, float entricity, float speed,
                                        std::function<void()> onSuccess) {
    Handle<GameObject> end(&endPoint.gameObject());
    std::vector<Vec3> points = GetParabolicPositions(startPoint, endPoint, totalPoints, entricity);
    for (Vec3 point : points) co_await MoveToPosition(source, point, speed);
    if (!end.IsAlive()) co_return;
    co_await MoveToPosition(source, endPoint.Position(), speed);
    if (onSuccess) onSuccess();
}

}  // namespace tess
