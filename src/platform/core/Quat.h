#pragma once

#include "platform/core/Vec3.h"

namespace tess {

// A rotation quaternion. Euler angles are in degrees and follow the engine convention:
// applied about z, then x, then y (so q = qy * qx * qz).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {}; }
    static Quat Euler(Vec3 degrees);
    static Quat AngleAxis(float degrees, Vec3 axis);
    Vec3 EulerAngles() const;  // each angle in [0, 360)

    Quat operator*(const Quat& o) const;
    Vec3 operator*(Vec3 v) const;  // rotates v
    constexpr bool operator==(const Quat&) const = default;

    Quat Normalized() const;
    Quat Inverse() const;  // conjugate of a unit quaternion
    static float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Normalised linear interpolation along the shorter arc.
    static Quat Lerp(const Quat& a, const Quat& b, float t);
    static float Angle(const Quat& a, const Quat& b);  // degrees between two orientations
};

}  // namespace tess
