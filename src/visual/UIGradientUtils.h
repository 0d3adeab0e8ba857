#pragma once

#include <array>

#include "platform/core/Color.h"
#include "platform/core/Vec2.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIVertex.h"

namespace tess {

// Geometry of the rotatable two-colour gradients laid over UI quads.
class UIGradientUtils {
public:
    // A 2 x 3 affine map; the product with a point is (m00 x - m01 y + m02, m10 x + m11 y + m12).
    struct Matrix2x3 {
        float m00, m01, m02, m10, m11, m12;

        constexpr Matrix2x3(float m00_, float m01_, float m02_, float m10_, float m11_, float m12_)
            : m00(m00_), m01(m01_), m02(m02_), m10(m10_), m11(m11_), m12(m12_) {}

        constexpr Vec2 operator*(Vec2 v) const {
            return {m00 * v.x - m01 * v.y + m02, m10 * v.x + m11 * v.y + m12};
        }
    };

    // Unit-square corners of a quad's four vertices in the order texts emit them: upper left, upper
    // right, lower right, lower left.
    static const std::array<Vec2, 4>& VerticePositions() { return ms_verticesPositions; }

    // Maps positions in rect to gradient space: rotated by dir about the rectangle's centre, with the
    // rectangle scaled to the unit square; the second coordinate is the gradient coordinate.
    static Matrix2x3 LocalPositionMatrix(const Rect& rect, Vec2 dir);
    // (cos a, sin a) for a in degrees, rounded to single precision.
    static Vec2 RotationDir(float angle);
    // dir with its x scaled by height / width, normalised (zero when that has no length).
    static Vec2 CompensateAspectRatio(const Rect& rect, Vec2 dir);
    // 0 when a equals b, else (v - a) / (b - a), unclamped.
    static float InverseLerp(float a, float b, float v);
    // Unclamped: lerp(lerp(a1, a2, t.x), lerp(b1, b2, t.x), t.y).
    static Color Bilerp(const Color& a1, const Color& a2, const Color& b1, const Color& b2, Vec2 t);
    // c = a + (b - a) t, unclamped, for position and texture coordinates; the colour is interpolated
    // in 8-bit channels (clamped to 0..255, truncated).
    static void Lerp(const UIVertex& a, const UIVertex& b, float t, UIVertex& c);

private:
    static const std::array<Vec2, 4> ms_verticesPositions;
};

}  // namespace tess
