#include "art/HexArt.h"

#include <cmath>

#include "art/Sdf.h"

namespace tess {
namespace {

constexpr Vec2 kCentre{HexArt::kWidth * 0.5f, HexArt::kHeight * 0.5f};
constexpr float kApothemRatio = 0.866025404f;
// Corner rounding at full size; scaled with the radius.
constexpr float kRounding = 10.0f;

// Outward unit normal of a shape, from central differences of its distance.
template <class Shape>
Vec2 Normal(const Shape& shape, Vec2 p) {
    const float nx = shape(p + Vec2(1, 0)) - shape(p - Vec2(1, 0));
    const float ny = shape(p + Vec2(0, 1)) - shape(p - Vec2(0, 1));
    const float len = std::sqrt(nx * nx + ny * ny);
    return len > 1e-6f ? Vec2(nx / len, ny / len) : Vec2(0, 0);
}

float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// Light from above and slightly left (y down).
const Vec2 kLight = Vec2(-0.3f, -0.954f);

}  // namespace

void HexArt::PaintTile(Raster& raster, Vec2 centre, float radius, Rgba tint) {
    const float s = radius / kRadius;
    const float apothem = radius * kApothemRatio;
    auto body = [=](Vec2 p) { return Sdf::RoundedHexagon(p, centre, radius, kRounding * s); };
    // A much rounder twin whose normals turn smoothly round the corners: the bevel reads as a soft
    // cushion instead of six hard facets.
    auto cushion = [=](Vec2 p) { return Sdf::RoundedHexagon(p, centre, radius, 44.0f * s); };
    const float rim = 4.5f * s, bevel = 17.0f * s;
    auto paint = [=](Vec2 p) {
        const float depth = -body(p);
        const float facing = Vec2::Dot(Normal(cushion, p), kLight);
        const float bevelShade = 0.83f + 0.17f * facing;
        // Face: a gentle top-to-bottom falloff with a soft gloss across its upper part.
        const float t = std::clamp((p.y - (centre.y - apothem)) / (2.0f * apothem), 0.0f, 1.0f);
        float face = 0.95f - 0.11f * t;
        const Vec2 g = Vec2((p.x - centre.x) / (0.62f * radius),
                            (p.y - (centre.y - 0.40f * apothem)) / (0.30f * apothem));
        const float gloss = 1.0f - Sdf::Smoothstep(0.7f, 1.0f, g.Length());
        face = std::min(1.0f, face + 0.07f * gloss);
        float v = Mix(bevelShade, face, Sdf::Smoothstep(bevel - 3.0f * s, bevel + 2.0f * s, depth));
        v = Mix(0.54f, v, Sdf::Smoothstep(rim - 1.5f * s, rim + 1.0f * s, depth));
        return Rgba{tint.r * v, tint.g * v, tint.b * v, tint.a};
    };
    const Vec2 half(radius + 2, apothem + 2);
    raster.Fill(body, paint, Area::Around(centre - half, centre + half, 2));
}

Raster HexArt::Tile() {
    Raster r(kWidth, kHeight);
    PaintTile(r, kCentre, kRadius, Rgba::Grey(1));
    return r;
}

Raster HexArt::Cell() {
    Raster r(kWidth, kHeight);
    const Rgba slate = Rgba::Hex(0x3a4470), rimColour = Rgba::Hex(0x56639c);
    auto body = [](Vec2 p) { return Sdf::RoundedHexagon(p, kCentre, kRadius, kRounding); };
    auto cushion = [](Vec2 p) { return Sdf::RoundedHexagon(p, kCentre, kRadius, 44.0f); };
    const float apothem = kRadius * kApothemRatio;
    auto paint = [=](Vec2 p) {
        const float depth = -body(p);
        // A slot sunk into the board: the face darkens a little towards its top edge, under the rim.
        const float t = std::clamp((p.y - (kCentre.y - apothem)) / (2.0f * apothem), 0.0f, 1.0f);
        Rgba face = slate.Scaled(0.95f + 0.08f * t);
        const float facing = Vec2::Dot(Normal(cushion, p), kLight);
        const float shade = 1.0f - 0.10f * std::max(facing, 0.0f) * (1.0f - Sdf::Smoothstep(6, 20, depth));
        face = face.Scaled(shade);
        return Rgba::Mix(rimColour, face, Sdf::Smoothstep(4.0f, 6.5f, depth));
    };
    r.Fill(body, paint);
    return r;
}

Raster HexArt::Highlight() {
    Raster r(kWidth, kHeight);
    auto body = [](Vec2 p) { return Sdf::RoundedHexagon(p, kCentre, kRadius, kRounding); };
    // Brightest at the rim, softer towards the middle, so the cell below still shows through.
    auto paint = [&](Vec2 p) {
        const float depth = -body(p);
        return Rgba::Grey(1, Mix(1.0f, 0.7f, Sdf::Smoothstep(4.0f, 22.0f, depth)));
    };
    r.Fill(body, paint);
    return r;
}

Raster HexArt::Glow() {
    Raster r(kGlowSize, kGlowSize);
    const Vec2 c(kGlowSize * 0.5f, kGlowSize * 0.5f);
    const float core = 64.0f, reach = 64.0f;
    r.Cover(
        [&](Vec2 p) {
            const float d = Sdf::RoundedHexagon(p, c, core, 12.0f);
            // Distance from the centre measured through the hexagon: 0 at the centre, 1 at the fade's end.
            const float t =
                std::clamp((d + core * kApothemRatio) / (core * kApothemRatio + reach), 0.0f, 1.0f);
            return (1.0f - t) * (1.0f - t) * (0.35f + 0.65f * (1.0f - t));
        },
        Rgba::Grey(1));
    return r;
}

}  // namespace tess
