/*
 * Measures arcs, polygons and polylines, whose distances need branches or loops, and generates the
 * vertices of curves and stars. Bezier and Star return points rather than distances, in a form
 * that Polyline and Polygon accept. Those two answer 1e9 for an empty list, far enough outside for
 * Raster to paint nothing.
 */
#include "art/Sdf.h"

#include <numbers>

namespace tess {

float Sdf::Arc(Vec2 p, Vec2 centre, float radius, float axis, float halfAngle, float thickness) {
    // Turning the axis onto +x and mirroring y leaves only half of the arc to measure.
    Vec2 q = Rotate(p - centre, -axis);
    q.y = std::abs(q.y);
    const Vec2 end(std::cos(halfAngle), std::sin(halfAngle));
    // Beyond the arc's end angle the nearest point is the end cap.
    const bool beyond = q.y * end.x > q.x * end.y;
    const float d = beyond ? (q - end * radius).Length() : std::abs(q.Length() - radius);
    return d - thickness;
}

float Sdf::Polygon(Vec2 p, std::span<const Vec2> v) {
    const size_t n = v.size();
    if (n == 0) return 1e9f;
    float best = Vec2::Dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i];
        const Vec2 w = p - v[i];
        const float len2 = Vec2::Dot(e, e);
        // A repeated vertex makes a zero-length edge; h = 0 then measures to that vertex instead
        // of dividing by zero.
        const float h = len2 > 0 ? std::clamp(Vec2::Dot(w, e) / len2, 0.0f, 1.0f) : 0.0f;
        const Vec2 b = w - e * h;
        best = std::min(best, Vec2::Dot(b, b));
        // Crossing count for the inside test.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // Edges crossing upwards and downwards both flip the sign, so an odd number of crossings
        // means inside for either winding.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(best);
}

float Sdf::Polyline(Vec2 p, std::span<const Vec2> points, float radius) {
    if (points.empty()) return 1e9f;
    if (points.size() == 1) return Circle(p, points[0], radius);
    float d = 1e9f;
    for (size_t i = 1; i < points.size(); ++i) d = std::min(d, Capsule(p, points[i - 1], points[i], radius));
    return d;
}

std::vector<Vec2> Sdf::Bezier(Vec2 a, Vec2 b, Vec2 c, Vec2 d, int segments) {
    std::vector<Vec2> out;
    out.reserve(size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        // Needs segments of at least 1, since zero would make t 0/0.
        const float t = float(i) / float(segments), u = 1 - t;
        out.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
    }
    return out;
}

std::vector<Vec2> Sdf::Star(Vec2 centre, int points, float outer, float inner, float start) {
    std::vector<Vec2> out;
    out.reserve(size_t(points) * 2);
    // Half the angle between tips: five points give ten vertices 36 degrees apart, alternating
    // outer and inner.
    const float step = std::numbers::pi_v<float> / float(points);
    for (int i = 0; i < points * 2; ++i) {
        const float r = (i % 2 == 0) ? outer : inner;
        const float a = start + step * float(i);
        out.push_back(centre + Vec2(std::cos(a), std::sin(a)) * r);
    }
    return out;
}

}  // namespace tess
