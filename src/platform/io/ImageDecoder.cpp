/*
 * Turns image files or bytes into tightly packed RGBA pixels and wraps them as textures.
 * DecodeFile reads a file and passes it to DecodeMemory, which loads a surface through SDL and has
 * FromSurface convert and copy it. Deferred textures carry the encoded bytes in a closure that
 * runs the same DecodeMemory when pixels are wanted. Two process-wide switches are only stored
 * here, for loaders to consult.
 */
#include "platform/io/ImageDecoder.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/ImageLibrary.h"

namespace tess {

namespace {

// Takes ownership of the surface: it is freed whether or not the conversion succeeds, so the
// caller must not touch it afterwards.
std::optional<DecodedImage> FromSurface(SDL_Surface* decoded) {
    // One known layout for everything downstream, whatever the file held (palette, RGB, grey...).
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) {
        Log::Error(std::string("Cannot convert image: ") + SDL_GetError());
        return std::nullopt;
    }
    DecodedImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    // SDL may pad its rows, so pitch can be larger than width * 4. Copying row by row drops the
    // padding: an image 3 pixels wide takes 12 bytes per row here, whatever its pitch.
    const size_t rowBytes = size_t(rgba->w) * 4;
    image.rgba.resize(rowBytes * size_t(rgba->h));
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.rgba.data() + size_t(y) * rowBytes, src + size_t(y) * size_t(rgba->pitch),
                    rowBytes);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

}  // namespace

std::optional<DecodedImage> ImageDecoder::DecodeMemory(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        Log::Error("Cannot decode image: no data");
        return std::nullopt;
    }
    // SDL takes the size as an int, so a larger buffer would overflow in the cast below.
    if (bytes.size() > size_t(std::numeric_limits<int>::max())) {
        Log::Error("Cannot decode image: too large");
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        Log::Error(std::string("Cannot decode image: ") + SDL_GetError());
        return std::nullopt;
    }
    // With freesrc set the loader closes rw, also on failure, so it is not closed here.
    SDL_Surface* decoded = ImageLibrary::LoadRW(rw, /*freesrc=*/1);
    if (!decoded) {
        Log::Error(std::string("Cannot decode image: ") + SDL_GetError());
        return std::nullopt;
    }
    return FromSurface(decoded);
}

std::optional<DecodedImage> ImageDecoder::DecodeFile(const std::filesystem::path& path) {
    // With an error code a failed status query counts as "no such file" instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::Error("No image file " + path.string());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Log::Error("Cannot open image " + path.string());
            return std::nullopt;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        // libstdc++ reports some read errors by throwing from the stream buffer.
        Log::Error("Cannot read image " + path.string() + ": " + e.what());
        return std::nullopt;
    }
    auto image = DecodeMemory(bytes);
    // DecodeMemory has logged the cause but does not know the path, so it is added here.
    if (!image) Log::Error("Not a usable image: " + path.string());
    return image;
}

std::shared_ptr<Texture> ImageDecoder::ToTexture(DecodedImage image) {
    return Texture::Create(image.width, image.height, std::move(image.rgba));
}

namespace {
// The closure owns the encoded bytes and does not use them up, so it can run repeatedly and decode
// afresh each time. An empty vector reports failure. A picture of another size counts as failed
// too, since the texture was created with the announced width and height.
Texture::PixelSource DecodeLater(std::vector<uint8_t> bytes, int width, int height) {
    return [bytes = std::move(bytes), width, height] {
        auto image = ImageDecoder::DecodeMemory(bytes);
        if (!image) return std::vector<uint8_t>{};
        if (image->width != width || image->height != height) {
            Log::Error("Image decoded to " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                       " instead of the announced " + std::to_string(width) + " x " + std::to_string(height));
            return std::vector<uint8_t>{};
        }
        // The pixels are a member of a local, which a plain return would copy; the move avoids
        // that.
        return std::move(image->rgba);
    };
}
}  // namespace

std::shared_ptr<Texture> ImageDecoder::DeferredTexture(std::vector<uint8_t> bytes, int width, int height) {
    return Texture::CreateDeferred(width, height, DecodeLater(std::move(bytes), width, height));
}

std::shared_ptr<Texture> ImageDecoder::DeferredTexture(std::vector<uint8_t> bytes, int width, int height,
                                                       std::vector<uint8_t> decoded) {
    // The decoded pixels go straight to the texture; the bytes travel along only for decoding
    // again.
    return Texture::CreateRemakeable(width, height, std::move(decoded), DecodeLater(std::move(bytes), width, height));
}

namespace {
// Atomic, so it can be set and read from different threads without a lock. A change affects later
// queries only.
std::atomic<bool> deferDecoding{false};
}  // namespace

void ImageDecoder::SetDeferDecoding(bool defer) {
    deferDecoding.store(defer);
}

bool ImageDecoder::DeferDecoding() {
    return deferDecoding.load();
}

namespace {
// Starts as true, so pixels are kept until SetKeepCheckedPixels(false) is called.
std::atomic<bool> keepCheckedPixels{true};
}  // namespace

void ImageDecoder::SetKeepCheckedPixels(bool keep) {
    keepCheckedPixels.store(keep);
}

bool ImageDecoder::KeepCheckedPixels() {
    return keepCheckedPixels.load();
}

}  // namespace tess
