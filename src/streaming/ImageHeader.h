#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tess {

// The format and pixel size an image file announces in its first bytes, read without decoding it, so
// an oversized image can be turned away before any pixels are allocated.
struct ImageHeader {
    enum class Format { Png, Jpeg };
    Format format = Format::Png;
    int width = 0;
    int height = 0;

    // nullopt unless the bytes start like a PNG or a JPEG with a readable, non-empty size.
    static std::optional<ImageHeader> Read(std::span<const uint8_t> bytes);
};

}  // namespace tess
