#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.h"

namespace tess {

// PNG files through SDL_image: screenshots out, and reading them back (tests, tools).
class PngFile {
public:
    // rgba: rows top to bottom, 4 bytes a pixel.
    static bool Write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
    // Any image SDL_image decodes, as an RGBA texture; null (logged) when it cannot be read.
    static std::shared_ptr<Texture> Read(const std::string& path);
};

}  // namespace tess
