#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/Vec2.h"
#include "platform/render/Texture.h"

namespace tess {

// A straight (not premultiplied) colour with channels in 0 ... 1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;

    static constexpr Rgba Hex(uint32_t rgb, float alpha = 1) {
        return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f,
                float(rgb & 0xff) / 255.0f, alpha};
    }
    static constexpr Rgba Grey(float v, float alpha = 1) { return {v, v, v, alpha}; }
    static constexpr Rgba Mix(Rgba x, Rgba y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    constexpr Rgba Scaled(float s) const { return {r * s, g * s, b * s, a}; }
    constexpr Rgba WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// The pixel span a paint call touches; the whole raster by default.
struct Area {
    int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
    // The pixels within `margin` of a box from `lo` to `hi`.
    static Area Around(Vec2 lo, Vec2 hi, float margin) {
        return {int(lo.x - margin), int(lo.y - margin), int(hi.x + margin) + 1, int(hi.y + margin) + 1};
    }
    static Area Around(Vec2 centre, float radius) {
        return Around(centre - Vec2(radius, radius), centre + Vec2(radius, radius), 2.0f);
    }
};

// A float canvas that composites in premultiplied alpha, so edges blend without dark fringes, and exports a
// straight-alpha texture. Shapes are signed distances sampled at pixel centres; the edge ramp is `soft`
// pixels wide, which antialiases at about the width of one screen pixel after the 2x art is scaled down.
class Raster {
public:
    static constexpr float kSoft = 1.5f;

    Raster(int width, int height) : width_(width), height_(height), px_(size_t(width) * height * 4, 0.0f) {}

    int Width() const { return width_; }
    int Height() const { return height_; }

    static float Coverage(float distance, float soft = kSoft) {
        return std::clamp(0.5f - distance / soft, 0.0f, 1.0f);
    }

    // Paints over the raster where `shape(p)` (a signed distance) covers it. `paint` is an Rgba or a
    // callable Vec2 -> Rgba giving the colour at each covered pixel.
    template <class Shape, class Paint>
    void Fill(const Shape& shape, const Paint& paint, Area area = {}, float soft = kSoft) {
        Cover([&](Vec2 p) { return Coverage(shape(p), soft); }, paint, area);
    }

    // Paints with a coverage in 0 ... 1 computed per pixel (glows, shadows, gradients).
    template <class CoverageFn, class Paint>
    void Cover(const CoverageFn& coverage, const Paint& paint, Area area = {}) {
        Visit(area, [&](Vec2 p, float* px) {
            const float c = coverage(p);
            if (c <= 0.0f) return;
            Rgba colour;
            if constexpr (std::is_same_v<Paint, Rgba>) {
                colour = paint;
            } else {
                colour = paint(p);
            }
            const float a = std::clamp(colour.a * c, 0.0f, 1.0f);
            const float keep = 1.0f - a;
            px[0] = colour.r * a + px[0] * keep;
            px[1] = colour.g * a + px[1] * keep;
            px[2] = colour.b * a + px[2] * keep;
            px[3] = a + px[3] * keep;
        });
    }

    // A soft shadow or glow: full colour inside the shape, fading out over `blur` pixels on each side of
    // its edge.
    template <class Shape>
    void Shadow(const Shape& shape, Rgba colour, float blur, Area area = {}) {
        Cover([&](Vec2 p) { return 1.0f - Smooth(shape(p), blur); }, colour, area);
    }

    // Removes what is painted where the shape covers (holes, gaps between overlapping strokes).
    template <class Shape>
    void Erase(const Shape& shape, Area area = {}, float soft = kSoft) {
        Visit(area, [&](Vec2 p, float* px) {
            const float keep = 1.0f - Coverage(shape(p), soft);
            for (int i = 0; i < 4; ++i) px[i] *= keep;
        });
    }

    // Keeps what is painted only inside the shape.
    template <class Shape>
    void Clip(const Shape& shape, float soft = kSoft) {
        Visit({}, [&](Vec2 p, float* px) {
            const float keep = Coverage(shape(p), soft);
            for (int i = 0; i < 4; ++i) px[i] *= keep;
        });
    }

    // Composites another raster of the same size over this one.
    void Over(const Raster& top);

    // Premultiplied pixel (r, g, b, a).
    const float* At(int x, int y) const { return &px_[(size_t(y) * width_ + x) * 4]; }

    // Straight-alpha RGBA8. Fully transparent pixels take the colour of the nearest painted ones, so
    // linear filtering never pulls a dark fringe in from the transparent surroundings.
    std::vector<uint8_t> ToRgba8() const;
    std::shared_ptr<Texture> ToTexture() const;

private:
    static float Smooth(float d, float blur) {
        const float t = std::clamp((d + blur) / (2.0f * blur), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    }

    template <class Fn>
    void Visit(Area area, const Fn& fn) {
        const int x0 = std::max(area.x0, 0), y0 = std::max(area.y0, 0);
        const int x1 = std::min(area.x1, width_), y1 = std::min(area.y1, height_);
        for (int y = y0; y < y1; ++y) {
            float* row = &px_[size_t(y) * width_ * 4];
            for (int x = x0; x < x1; ++x) fn(Vec2(float(x) + 0.5f, float(y) + 0.5f), row + size_t(x) * 4);
        }
    }

    int width_, height_;
    std::vector<float> px_;
};

}  // namespace tess
