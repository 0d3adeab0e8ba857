#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "platform/core/Vec2.h"

namespace tess {

// Signed distances in pixels (negative inside) for the shapes the art is built from. Coordinates are
// texture pixels with y pointing down, so "up" on screen is -y.
class Sdf {
public:
    static float Circle(Vec2 p, Vec2 centre, float radius) { return (p - centre).Length() - radius; }

    // Axis-aligned box with rounded corners; half is the half size including the rounding.
    static float RoundedBox(Vec2 p, Vec2 centre, Vec2 half, float radius) {
        const float qx = std::abs(p.x - centre.x) - half.x + radius;
        const float qy = std::abs(p.y - centre.y) - half.y + radius;
        const float outside = Vec2(std::max(qx, 0.0f), std::max(qy, 0.0f)).Length();
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    }

    // A stroke of half-width radius from a to b with round caps.
    static float Capsule(Vec2 p, Vec2 a, Vec2 b, float radius) {
        const Vec2 pa = p - a, ba = b - a;
        const float len2 = Vec2::Dot(ba, ba);
        const float h = len2 > 0 ? std::clamp(Vec2::Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
        return (pa - ba * h).Length() - radius;
    }

    // Flat-topped regular hexagon (corners left and right); apothem is the centre-to-edge distance.
    static float Hexagon(Vec2 p, Vec2 centre, float apothem) {
        constexpr float kx = -0.866025404f, ky = 0.5f, kz = 0.577350269f;
        float x = std::abs(p.x - centre.x), y = std::abs(p.y - centre.y);
        const float fold = 2.0f * std::min(kx * x + ky * y, 0.0f);
        x -= fold * kx;
        y -= fold * ky;
        x -= std::clamp(x, -kz * apothem, kz * apothem);
        y -= apothem;
        return std::sqrt(x * x + y * y) * (y < 0 ? -1.0f : 1.0f);
    }
    // The same hexagon with its corners rounded, keeping the circumradius (centre to corner) at
    // `radius` before rounding.
    static float RoundedHexagon(Vec2 p, Vec2 centre, float radius, float rounding) {
        return Hexagon(p, centre, radius * 0.866025404f - rounding) - rounding;
    }

    // Arc of a circle around `axis` (radians, 0 = +x, y down), spanning +-halfAngle, stroked with
    // half-width thickness and round caps.
    static float Arc(Vec2 p, Vec2 centre, float radius, float axis, float halfAngle, float thickness);

    // Any simple polygon (either winding).
    static float Polygon(Vec2 p, std::span<const Vec2> points);
    // Open polyline stroked with half-width radius and round caps and joins.
    static float Polyline(Vec2 p, std::span<const Vec2> points, float radius);

    // Points on a cubic Bezier curve, both ends included.
    static std::vector<Vec2> Bezier(Vec2 a, Vec2 b, Vec2 c, Vec2 d, int segments);
    // Star with `points` tips, the first pointing at angle `start` (radians, y down).
    static std::vector<Vec2> Star(Vec2 centre, int points, float outer, float inner, float start);

    static Vec2 Rotate(Vec2 v, float angle) { return Rotate(v, Vec2(std::cos(angle), std::sin(angle))); }
    // Rotation by the angle whose (cos, sin) is `turn`, for loops that rotate every pixel the same way.
    static Vec2 Rotate(Vec2 v, Vec2 turn) {
        return {v.x * turn.x - v.y * turn.y, v.x * turn.y + v.y * turn.x};
    }
    static Vec2 Turn(float angle) { return {std::cos(angle), std::sin(angle)}; }

    static float Union(float a, float b) { return std::min(a, b); }
    static float Subtract(float a, float b) { return std::max(a, -b); }
    static float Intersect(float a, float b) { return std::max(a, b); }
    // Hollows a shape into an outline of half-width thickness centred on its edge.
    static float Outline(float d, float thickness) { return std::abs(d) - thickness; }

    static float Smoothstep(float edge0, float edge1, float x) {
        const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    }
};

}  // namespace tess
