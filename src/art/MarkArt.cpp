/*
 * Paints the tile marks, the sparkle and the page dot from signed distances. PaintMark builds a
 * mark's polygon once, then measures each sampled point against it in a design space centred on
 * the origin. Mark is the same path at scale 1, so the logo and the tiles share their shapes.
 */
#include "art/MarkArt.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "art/Sdf.h"

namespace tess {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Signed distance of mark `index` in its own 128 px design space, centred on the origin.
float MarkDistance(int index, Vec2 q, const std::vector<Vec2>& poly) {
    const Vec2 o(0, 0);
    switch (index) {
        case 0:
            return Sdf::Circle(q, o, 34);
        case 1:
            return Sdf::Outline(Sdf::Circle(q, o, 34), 11);
        // Rounding equal to the half height turns the bar's ends into semicircles.
        case 2:
            return Sdf::RoundedBox(q, o, {46, 13}, 13);
        case 5:
            return Sdf::Union(Sdf::Capsule(q, {-40, 0}, {40, 0}, 12), Sdf::Capsule(q, {0, -40}, {0, 40}, 12));
        default:
            return Sdf::Polygon(q, poly) - 5;  // triangle, diamond, star: softened corners
    }
}

// Returns corners for just the indices that MarkDistance sends to its default branch; the two
// switches must agree.
std::vector<Vec2> MarkPolygon(int index) {
    switch (index) {
        // Sits a little low so it looks centred: a triangle's visual centre is below its bounding box's.
        case 3:
            // An inner radius of exactly half the outer puts the inner points on the edges'
            // midpoints, so this three-pointed star is a plain triangle.
            return Sdf::Star({0, 6}, 3, 46, 23, -kPi / 2);
        case 4:
            return {{0, -44}, {40, 0}, {0, 44}, {-40, 0}};
        case 6:
            return Sdf::Star({0, 3}, 5, 48, 21, -kPi / 2);
        default:
            return {};
    }
}

}  // namespace

void MarkArt::PaintMark(Raster& raster, int index, Vec2 centre, float scale, Rgba colour) {
    const std::vector<Vec2> poly = MarkPolygon(index);
    const float inv = 1.0f / scale;
    // Points are divided by the scale and the distance multiplied back, so the antialiased edge
    // keeps its width. At scale 0.5, a point 20 px out is looked up at 40; the disc gives 40 − 34
    // = 6, returned as 3 px. The scale must not be zero.
    raster.Fill([&](Vec2 p) { return MarkDistance(index, (p - centre) * inv, poly) * scale; }, colour,
                Area::Around(centre, 56 * scale));
}

Raster MarkArt::Mark(int index) {
    Raster r(kMarkSize, kMarkSize);
    PaintMark(r, index, {kMarkSize * 0.5f, kMarkSize * 0.5f}, 1.0f, Rgba::Grey(1));
    return r;
}

Raster MarkArt::Sparkle() {
    Raster r(kSparkleSize, kSparkleSize);
    const Vec2 c(kSparkleSize * 0.5f, kSparkleSize * 0.5f);
    // Halo first, then a four-point star with concave sides (a fattened astroid).
    r.Cover(
        [&](Vec2 p) {
            // The halo reaches zero at 60 px, inside the 64 px to the texture's edge, so no square
            // border shows.
            const float t = std::clamp((p - c).Length() / 60.0f, 0.0f, 1.0f);
            return 0.5f * (1.0f - t) * (1.0f - t);
        },
        Rgba::Grey(1));
    std::vector<Vec2> star;
    constexpr int kSteps = 96;
    for (int i = 0; i < kSteps; ++i) {
        const float a = 2 * kPi * float(i) / kSteps;
        const float cx = std::cos(a), sy = std::sin(a);
        const float k = 2.6f;
        // The power is taken of the absolute value, as a negative base with a fractional exponent
        // gives NaN; copysign then restores the quadrant. At 45 degrees each axis shrinks to about
        // 0.41 × 56 = 23 px, while the tips stay at 56.
        star.push_back(c + Vec2(std::copysign(std::pow(std::abs(cx), k), cx),
                                std::copysign(std::pow(std::abs(sy), k), sy)) *
                               56.0f);
    }
    r.Fill([&](Vec2 p) { return Sdf::Polygon(p, star); }, Rgba::Grey(1));
    return r;
}

Raster MarkArt::Dot() {
    Raster r(kDotSize, kDotSize);
    r.Fill(
        [](Vec2 p) {
            // The radius is 32 − 2 = 30, leaving 2 px for the soft edge.
            return Sdf::Circle(p, {kDotSize * 0.5f, kDotSize * 0.5f}, kDotSize * 0.5f - 2);
        },
        Rgba::Grey(1));
    return r;
}

}  // namespace tess
