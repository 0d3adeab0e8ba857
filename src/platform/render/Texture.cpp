#include "platform/render/Texture.h"

#include <algorithm>

namespace tess {

uint64_t Texture::NextId() {
    static uint64_t next = 1;
    return next++;
}

void Texture::Resize(int width, int height, const uint8_t fill[4]) {
    std::vector<uint8_t> grown(size_t(width) * height * 4);
    for (size_t i = 0; i < grown.size(); i += 4) std::copy(fill, fill + 4, grown.begin() + i);
    const int keepW = std::min(width, width_), keepH = std::min(height, height_);
    for (int y = 0; y < keepH; ++y)
        std::copy_n(pixels_.begin() + size_t(y) * width_ * 4, size_t(keepW) * 4,
                    grown.begin() + size_t(y) * width * 4);
    width_ = width;
    height_ = height;
    pixels_ = std::move(grown);
    ++version_;
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = Create(1, 1, {255, 255, 255, 255});
    return white;
}

}  // namespace tess
