#include "streaming/ImageHeader.h"

#include <algorithm>
#include <array>

namespace tess {

namespace {

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

uint32_t Be16(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 8 | uint32_t(b[at + 1]);
}

std::optional<ImageHeader> Sized(ImageHeader::Format format, uint32_t width, uint32_t height) {
    // A PNG may announce up to 2^31 - 1 per side; anything that does not fit an int is refused too.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return std::nullopt;
    return ImageHeader{format, int(width), int(height)};
}

std::optional<ImageHeader> ReadPng(std::span<const uint8_t> b) {
    // Signature, then the IHDR chunk, which must come first: length, "IHDR", width, height.
    if (b.size() < 24) return std::nullopt;
    if (!std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) return std::nullopt;
    return Sized(ImageHeader::Format::Png, Be32(b, 16), Be32(b, 20));
}

bool IsStartOfFrame(uint8_t marker) {
    // SOF0 ... SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<ImageHeader> ReadJpeg(std::span<const uint8_t> b) {
    size_t i = 2;  // after SOI
    while (i < b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        while (i < b.size() && b[i] == 0xFF) ++i;  // fill bytes
        if (i >= b.size()) return std::nullopt;
        const uint8_t marker = b[i++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length field
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;           // image data before a size
        if (i + 2 > b.size()) return std::nullopt;
        const size_t length = Be16(b, i);
        if (length < 2) return std::nullopt;
        if (IsStartOfFrame(marker)) {
            // length, precision, height, width
            if (length < 7 || i + 7 > b.size()) return std::nullopt;
            return Sized(ImageHeader::Format::Jpeg, Be16(b, i + 5), Be16(b, i + 3));
        }
        i += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> ImageHeader::Read(std::span<const uint8_t> bytes) {
    static constexpr std::array<uint8_t, 8> PngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= PngSignature.size() &&
        std::equal(PngSignature.begin(), PngSignature.end(), bytes.begin()))
        return ReadPng(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ReadJpeg(bytes);
    return std::nullopt;
}

}  // namespace tess
