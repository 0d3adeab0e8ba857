#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tess::artgen {

// Straight-alpha RGBA8, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// PNG out and text labels, through SDL_image and SDL_ttf; the only SDL code of the tool.
class PngFile {
public:
    // False (with a message on stderr) when the file cannot be written.
    static bool Save(const std::filesystem::path& path, const Image& image);
    // White text on transparent at `pixelSize`; an empty image if the font cannot be loaded.
    static Image Label(const std::string& text, int pixelSize);
};

}  // namespace tess::artgen
