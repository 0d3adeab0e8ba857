/*
 * Builds rotations from an axis or from Euler angles, combines and applies them, and converts them
 * back. Angles enter and leave in degrees and become radians only around the trigonometric calls.
 * Rotating a vector and Inverse need a unit quaternion, whereas EulerAngles and Angle normalise
 * their input first.
 */
#include "platform/core/Quat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tess {

namespace {
constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float RadToDeg = 180.0f / std::numbers::pi_v<float>;

float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative remainder such as -1e-6 rounds to exactly 360, which must
    // become 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    float half = degrees * DegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
    Quat qx = AngleAxis(d.x, {1, 0, 0});
    Quat qy = AngleAxis(d.y, {0, 1, 0});
    Quat qz = AngleAxis(d.z, {0, 0, 1});
    return qy * qx * qz;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler() for the z-x-y order.
    Quat q = Normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push this just past 1, where asin would return NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ax, ay, az;
    // With x near 90 or -90 the y and z turns share one axis, so z is set to 0 and y carries both:
    // Euler(90, 50, 20) comes back as (90, 30, 0).
    if (std::fabs(sinX) > 0.99999f) {
        ax = std::copysign(90.0f, sinX);
        ay = std::atan2(2.0f * (q.w * q.y - q.x * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * RadToDeg;
        az = 0;
    } else {
        ax = std::asin(sinX) * RadToDeg;
        ay = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * RadToDeg;
        az = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * RadToDeg;
    }
    return {Wrap360(ax), Wrap360(ay), Wrap360(az)};
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * w + Vec3::Cross(u, t);
}

Quat Quat::Normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12f) return Identity();
    return {x / len, y / len, z / len, w / len};
}

Quat Quat::Inverse() const { return {-x, -y, -z, w}; }

Quat Quat::Lerp(const Quat& a, const Quat& b, float t) {
    // q and -q are the same rotation, so b is negated when it lies on the far side of a.
    float sign = Dot(a, b) < 0 ? -1.0f : 1.0f;
    Quat r{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
           a.w + (b.w * sign - a.w) * t};
    return r.Normalized();
}

float Quat::Angle(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * RadToDeg;
}

}  // namespace tess
