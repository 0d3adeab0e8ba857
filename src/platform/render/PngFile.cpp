/*
 * Converts between RGBA byte arrays and image files, with an SDL surface as the step between and
 * ImageLibrary doing the coding.
 */
#include "platform/render/PngFile.h"

#include <SDL2/SDL.h>

#include "platform/core/Log.h"
#include "platform/render/ImageLibrary.h"

namespace tess {

bool PngFile::Write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Four bytes a pixel: a 2 by 3 image needs at least 24. Casting to size_t first keeps the
    // product out of int.
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4) return false;
    // The surface borrows the caller's pixels, so rgba must outlive it; freeing the surface leaves
    // them alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width,
                                                              height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    const bool ok = ImageLibrary::SavePNG(surface, path.c_str()) == 0;
    if (!ok) Log::Error("Could not write " + path + ": " + SDL_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

std::shared_ptr<Texture> PngFile::Read(const std::string& path) {
    SDL_Surface* loaded = ImageLibrary::Load(path.c_str());
    if (!loaded) {
        Log::Error("Could not read " + path + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    std::vector<uint8_t> pixels(size_t(rgba->w) * rgba->h * 4);
    // Copied row by row because the surface's pitch may be wider than w * 4, while the vector is
    // tightly packed.
    for (int y = 0; y < rgba->h; ++y)
        SDL_memcpy(pixels.data() + size_t(y) * rgba->w * 4,
                   static_cast<uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch, size_t(rgba->w) * 4);
    auto texture = Texture::Create(rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return texture;
}

}  // namespace tess
