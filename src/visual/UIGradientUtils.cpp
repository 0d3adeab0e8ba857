/*
 * Stateless maths for colouring a mesh with a gradient across a rectangle. An angle becomes a unit
 * direction, which can be corrected for the rectangle's proportions and then built into a matrix
 * from local positions to gradient coordinates. The remaining helpers blend colours and vertices.
 */
#include "visual/UIGradientUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tess {

namespace {

float ToByte(float v) {
    return v <= 0 ? 0.0f : v >= 1 ? 255.0f : std::floor(v * 255.0f + 0.5f);
}

// Rounds both ends to whole bytes but floors the mix: 0 to 1 at 0.5 gives 127.5, stored as 127 /
// 255.
float LerpByte(float a, float b, float t) {
    const float x = ToByte(a), y = ToByte(b);
    return std::floor(std::clamp(x + (y - x) * t, 0.0f, 255.0f)) / 255.0f;
}

}  // namespace

const std::array<Vec2, 4> UIGradientUtils::ms_verticesPositions = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0},
                                                                   Vec2{0, 0}};

// Needs a non-zero width and height. With direction {1, 0}, x -50 and width 100, the first row is
// {0.01, 0, 0.5}, taking x from -50..50 to 0..1.
UIGradientUtils::Matrix2x3 UIGradientUtils::LocalPositionMatrix(const Rect& rect, Vec2 dir) {
    const float c = dir.x, s = dir.y;
    const float ax = rect.x / rect.width + 0.5f, ay = rect.y / rect.height + 0.5f;
    return {c / rect.width, s / rect.height, -(ax * c - ay * s - 0.5f),
            s / rect.width, c / rect.height, -(ax * s + ay * c - 0.5f)};
}

Vec2 UIGradientUtils::RotationDir(float angle) {
    // Worked out in double and rounded once: in single precision cos 90 comes out as -4e-8, which
    // pushes the corners of a 90 degree gradient just off its ends (254 instead of 255 in 8 bits).
    const double a = double(angle) * std::numbers::pi / 180.0;
    return {float(std::cos(a)), float(std::sin(a))};
}

Vec2 UIGradientUtils::CompensateAspectRatio(const Rect& rect, Vec2 dir) {
    const Vec2 v{dir.x * rect.height / rect.width, dir.y};
    const float length = v.Length();
    // A zero width or a vanishing direction cannot be normalized, so the result is a zero vector,
    // not a unit one.
    if (!std::isfinite(length) || length <= 1e-5f) return {0, 0};
    return v / length;
}

// Not clamped: 5 between 2 and 4 gives 1.5. Equal ends give 0 instead of dividing by zero.
float UIGradientUtils::InverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : (v - a) / (b - a);
}

Color UIGradientUtils::Bilerp(const Color& a1, const Color& a2, const Color& b1, const Color& b2, Vec2 t) {
    return Color::Lerp(Color::Lerp(a1, a2, t.x), Color::Lerp(b1, b2, t.x), t.y);
}

// Writes only position, uv and colour; other fields of c keep their values.
void UIGradientUtils::Lerp(const UIVertex& a, const UIVertex& b, float t, UIVertex& c) {
    c.position = Vec3::Lerp(a.position, b.position, t);
    c.uv = Vec2::Lerp(a.uv, b.uv, t);
    c.color = {LerpByte(a.color.r, b.color.r, t), LerpByte(a.color.g, b.color.g, t),
               LerpByte(a.color.b, b.color.b, t), LerpByte(a.color.a, b.color.a, t)};
}

}  // namespace tess
