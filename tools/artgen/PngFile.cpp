/*
 * Turns pixel buffers into PNG files and strings into pixel buffers by way of short-lived SDL
 * surfaces. Label copies its pixels out before freeing the surface, so the image it returns does
 * not depend on SDL.
 */
#include "PngFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstring>
#include <iostream>

namespace tess::artgen {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace

bool PngFile::Save(const std::filesystem::path& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    std::error_code ec;
    // The error code is not examined here; if the folder is missing, the write below fails and
    // reports it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // The surface borrows the image's bytes, so they must outlive it and be packed at four per
    // pixel.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                           32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        std::cerr << "artgen: cannot wrap pixels: " << SDL_GetError() << "\n";
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.string().c_str()) == 0;
    if (!ok) std::cerr << "artgen: cannot write " << path << ": " << IMG_GetError() << "\n";
    SDL_FreeSurface(surface);
    return ok;
}

Image PngFile::Label(const std::string& text, int pixelSize) {
    Image out;
    // SDL_ttf is started by the first label and stays up for later ones.
    if (!TTF_WasInit() && TTF_Init() != 0) return out;
    TTF_Font* font = TTF_OpenFont(kFont, pixelSize);
    if (!font) return out;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(font);
    if (!rendered) return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(size_t(out.width) * out.height * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may exceed width x 4.
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(&out.rgba[size_t(y) * out.width * 4],
                    static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch, size_t(out.width) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace tess::artgen
