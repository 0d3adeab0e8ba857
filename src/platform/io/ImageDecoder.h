#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/render/Texture.h"

namespace tess {

// Pixels of a decoded image: RGBA, 8 bits each, rows top to bottom.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// PNG and JPEG decoding (through SDL_image). Failures (missing or unreadable file, bytes that are not an
// image) are logged and give nullopt.
class ImageDecoder {
public:
    static std::optional<DecodedImage> DecodeFile(const std::filesystem::path& path);
    static std::optional<DecodedImage> DecodeMemory(std::span<const uint8_t> bytes);

    static std::shared_ptr<Texture> ToTexture(DecodedImage image);

    // A texture of the announced size whose bytes are decoded the first time its pixels are read.
    // Bytes that then fail to decode (or decode to another size) are logged and leave it transparent.
    static std::shared_ptr<Texture> DeferredTexture(std::vector<uint8_t> bytes, int width, int height);
    // The same with the pixels already decoded: they are there at once, and can still be given back
    // (Texture::ReleasePixels) and decoded again from the bytes.
    static std::shared_ptr<Texture> DeferredTexture(std::vector<uint8_t> bytes, int width, int height,
                                                    std::vector<uint8_t> decoded);

    // Whether loaders may hand out deferred textures: on in runs that never draw unless asked to (the
    // none backend), so they do not pay for decoding pictures nobody looks at. Off by default.
    static void SetDeferDecoding(bool defer);
    static bool DeferDecoding();
    // Whether pictures decoded as they load (so a broken one is refused at once) keep those pixels.
    // A window lets them go and decodes each again when it is first drawn: a GPU renderer then holds the
    // only copy, and pictures waiting to be shown take only their file's bytes. On by default.
    static void SetKeepCheckedPixels(bool keep);
    static bool KeepCheckedPixels();
};

}  // namespace tess
