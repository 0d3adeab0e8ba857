#include "platform/render/Texture.h"

namespace tess {

uint64_t Texture::NextId() {
    static uint64_t next = 1;
    return next++;
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = Create(1, 1, {255, 255, 255, 255});
    return white;
}

}  // namespace tess
