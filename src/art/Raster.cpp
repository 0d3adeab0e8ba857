#include "art/Raster.h"

#include <cmath>

namespace tess {
namespace {

uint8_t ToByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Bleed passes: enough to cover the few pixels linear filtering reads around an edge at any scale the
// art is drawn at, while keeping the export cheap.
constexpr int kBleedPasses = 4;

}  // namespace

void Raster::Over(const Raster& top) {
    if (top.width_ != width_ || top.height_ != height_) return;
    for (size_t i = 0; i < px_.size(); i += 4) {
        const float keep = 1.0f - top.px_[i + 3];
        for (size_t c = 0; c < 4; ++c) px_[i + c] = top.px_[i + c] + px_[i + c] * keep;
    }
}

std::vector<uint8_t> Raster::ToRgba8() const {
    const size_t count = size_t(width_) * height_;
    std::vector<uint8_t> out(count * 4, 0);
    std::vector<uint8_t> filled(count, 0);
    uint64_t sum[3] = {0, 0, 0}, weight = 0;
    for (size_t i = 0; i < count; ++i) {
        const float* p = &px_[i * 4];
        const uint8_t a = ToByte(p[3]);
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            out[i * 4 + c] = ToByte(p[c] / p[3]);
            sum[c] += uint64_t(out[i * 4 + c]) * a;
        }
        out[i * 4 + 3] = a;
        weight += a;
        filled[i] = 1;
    }

    // Grow the painted colours outwards into the transparent pixels, one ring per pass.
    std::vector<uint8_t> next = filled;
    for (int pass = 0; pass < kBleedPasses; ++pass) {
        bool grew = false;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const size_t i = size_t(y) * width_ + x;
                if (filled[i]) continue;
                unsigned acc[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                        const size_t j = size_t(ny) * width_ + nx;
                        if (!filled[j]) continue;
                        for (int c = 0; c < 3; ++c) acc[c] += out[j * 4 + c];
                        ++n;
                    }
                }
                if (n == 0) continue;
                for (int c = 0; c < 3; ++c) out[i * 4 + c] = uint8_t((acc[c] + n / 2) / n);
                next[i] = 1;
                grew = true;
            }
        }
        filled = next;
        if (!grew) break;
    }

    // Whatever is still untouched lies far from any edge: give it the image's mean colour.
    uint8_t mean[3] = {255, 255, 255};
    if (weight > 0) {
        for (int c = 0; c < 3; ++c) mean[c] = uint8_t((sum[c] + weight / 2) / weight);
    }
    for (size_t i = 0; i < count; ++i) {
        if (filled[i]) continue;
        for (int c = 0; c < 3; ++c) out[i * 4 + c] = mean[c];
    }
    return out;
}

std::shared_ptr<Texture> Raster::ToTexture() const {
    return Texture::Create(width_, height_, ToRgba8());
}

}  // namespace tess
