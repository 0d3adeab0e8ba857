/*
 * Composites textures, boxes and labels onto an opaque RGB buffer held in floats, which becomes
 * 8-bit only in ToImage. Textures go through DrawRegion, directly or as the nine parts of a sliced
 * image, and every drawing call ends in Blend, which does the clipping. Callers may therefore draw
 * partly outside the canvas, and the order of their calls decides what covers what.
 */
#include "SheetCanvas.h"

#include <algorithm>
#include <cmath>

namespace tess::artgen {
namespace {

// Bilinear sample of straight RGBA at texture coordinate (u, v) in pixels, clamped to the edges.
Rgba Sample(const Texture& t, float u, float v) {
    // Texel centres lie at half positions: u = 2.5 hits texel 2 exactly, while u = 3 mixes texels
    // 2 and 3 equally.
    const float fx = u - 0.5f, fy = v - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    const auto& px = t.Pixels();
    auto texel = [&](int x, int y) {
        x = std::clamp(x, 0, t.Width() - 1);
        y = std::clamp(y, 0, t.Height() - 1);
        const uint8_t* p = &px[(size_t(y) * t.Width() + x) * 4];
        return Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    };
    const Rgba top = Rgba::Mix(texel(x0, y0), texel(x0 + 1, y0), ax);
    const Rgba bottom = Rgba::Mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), ax);
    return Rgba::Mix(top, bottom, ay);
}

}  // namespace

SheetCanvas::SheetCanvas(int width, int height, Rgba background)
    : width_(width), height_(height), px_(size_t(width) * height * 3) {
    // Only three channels are stored; the background's alpha is ignored.
    for (size_t i = 0; i < px_.size(); i += 3) {
        px_[i] = background.r;
        px_[i + 1] = background.g;
        px_[i + 2] = background.b;
    }
}

void SheetCanvas::Blend(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || c.a <= 0) return;
    float* p = &px_[(size_t(y) * width_ + x) * 3];
    // Source-over with straight alpha: 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
    p[0] = c.r * c.a + p[0] * (1 - c.a);
    p[1] = c.g * c.a + p[1] * (1 - c.a);
    p[2] = c.b * c.a + p[2] * (1 - c.a);
}

void SheetCanvas::FillBox(Box box, Rgba colour) {
    // Edges are cut to whole pixels without smoothing: x = 10.6 with width 4 fills columns 10 to
    // 13.
    for (int y = int(box.y); y < int(box.y + box.h); ++y) {
        for (int x = int(box.x); x < int(box.x + box.w); ++x) Blend(x, y, colour);
    }
}

void SheetCanvas::Draw(const Texture& texture, Box dst, Rgba tint) {
    DrawRegion(texture, {0, 0, float(texture.Width()), float(texture.Height())}, dst, tint);
}

void SheetCanvas::DrawRegion(const Texture& texture, Box src, Box dst, Rgba tint) {
    // Returning here avoids division by zero below and lets a sliced image have empty parts.
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    // Average several filtered samples per pixel when shrinking, as mipmapped sampling would.
    const int n = std::clamp(int(std::ceil(std::max(src.w / dst.w, src.h / dst.h))), 1, 8);
    const int x0 = int(std::floor(dst.x)), y0 = int(std::floor(dst.y));
    const int x1 = int(std::ceil(dst.x + dst.w)), y1 = int(std::ceil(dst.y + dst.h));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Rgba acc;
            int count = 0;
            // Each pixel is sampled on an n x n grid: 200 texels shown across 50 pixels give n =
            // 4, so 16 samples.
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    const float px = float(x) + (float(sx) + 0.5f) / float(n);
                    const float py = float(y) + (float(sy) + 0.5f) / float(n);
                    // Samples outside the target are dropped, which softens edges when n is above
                    // 1. At n = 1 the pixel's centre alone decides.
                    if (px < dst.x || py < dst.y || px >= dst.x + dst.w || py >= dst.y + dst.h) continue;
                    const float u = src.x + (px - dst.x) / dst.w * src.w;
                    const float v = src.y + (py - dst.y) / dst.h * src.h;
                    const Rgba s = Sample(texture, u, v);
                    // Colours are weighted by alpha so that the hidden colour of transparent
                    // texels does not bleed into the edges.
                    acc = {acc.r + s.r * s.a, acc.g + s.g * s.a, acc.b + s.b * s.a, acc.a + s.a};
                    ++count;
                }
            }
            if (count == 0 || acc.a <= 0) continue;
            // Coverage of partly covered pixels counts too.
            const float a = acc.a / float(n * n);
            // Dividing by the summed alpha restores the straight colour that Blend expects.
            Blend(x, y, {acc.r / acc.a * tint.r, acc.g / acc.a * tint.g, acc.b / acc.a * tint.b, a * tint.a});
        }
    }
}

void SheetCanvas::DrawNineSlice(const Texture& texture, NineSlice b, Box dst, Rgba tint, float scale) {
    const float tw = float(texture.Width()), th = float(texture.Height());
    // Borders wider or taller than the target shrink along that axis only, as the game's images do.
    const float kx = std::min(scale, dst.w / float(std::max(1, b.left + b.right)));
    // Borders adding up to 128 on a target 100 high give about 0.78. The minimum of 1 keeps a
    // texture without borders from dividing by zero.
    const float ky = std::min(scale, dst.h / float(std::max(1, b.top + b.bottom)));
    // Cut positions in the texture, with the matching ones in the target below. Corners keep the
    // border size times kx and ky, while the middle parts stretch to fill the rest.
    const float sx[4] = {0, float(b.left), tw - float(b.right), tw};
    const float sy[4] = {0, float(b.top), th - float(b.bottom), th};
    const float dx[4] = {dst.x, dst.x + float(b.left) * kx, dst.x + dst.w - float(b.right) * kx,
                         dst.x + dst.w};
    const float dy[4] = {dst.y, dst.y + float(b.top) * ky, dst.y + dst.h - float(b.bottom) * ky,
                         dst.y + dst.h};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            DrawRegion(texture, {sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]},
                       {dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]}, tint);
        }
    }
}

// Copies one image pixel to one canvas pixel at a truncated position, so labels are not resampled.
// An empty image draws nothing.
void SheetCanvas::DrawImage(const Image& image, float x, float y, Rgba tint) {
    for (int j = 0; j < image.height; ++j) {
        for (int i = 0; i < image.width; ++i) {
            const uint8_t* p = &image.rgba[(size_t(j) * image.width + i) * 4];
            Blend(int(x) + i, int(y) + j,
                  {p[0] / 255.0f * tint.r, p[1] / 255.0f * tint.g, p[2] / 255.0f * tint.b,
                   p[3] / 255.0f * tint.a});
        }
    }
}

Image SheetCanvas::ToImage() const {
    Image out{width_, height_, std::vector<uint8_t>(size_t(width_) * height_ * 4)};
    for (size_t i = 0, n = size_t(width_) * height_; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Clamped before rounding so that the value fits a byte; 0.5 becomes 128.
            out.rgba[i * 4 + c] = uint8_t(std::lround(std::clamp(px_[i * 3 + c], 0.0f, 1.0f) * 255.0f));
        }
        out.rgba[i * 4 + 3] = 255;
    }
    return out;
}

}  // namespace tess::artgen
