/*
 * Turns a recorded frame into a list of SDL_RenderGeometry calls that DrawFrame can repeat without
 * the recording. Both constructors make the software target first, then copy each distinct texture
 * once through a map and store the calls with their own vertices and indices. textures_ owns the
 * copies, while calls_ merely points at them. Without a target both lists stay empty and DrawFrame
 * does nothing.
 */
#include "platform/render/BareSdlReplay.h"

#include <SDL2/SDL.h>

#include <map>

namespace tess {

BareSdlReplay::BareSdlReplay(int width, int height, const std::vector<RecordingRenderer::DrawCall>& frame,
                             Color clear)
    : clear_(clear) {
    if (!MakeTarget(width, height)) return;
    std::map<const Texture*, SDL_Texture*> uploaded;
    std::vector<uint8_t> argb;
    for (const auto& call : frame) {
        // A reference into the map: null when a texture is first met and filled in below, so later
        // calls share the copy.
        SDL_Texture*& t = uploaded[call.texture];
        if (!t) {
            const Texture& src = *call.texture;
            t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, src.Width(),
                                  src.Height());
            // Both formats take four bytes a pixel, so the sizes match and a row 16 pixels wide
            // spans 64 bytes on either side.
            argb.resize(src.Pixels().size());
            SDL_ConvertPixels(src.Width(), src.Height(), SDL_PIXELFORMAT_RGBA32, src.Pixels().data(),
                              src.Width() * 4, SDL_PIXELFORMAT_ARGB8888, argb.data(), src.Width() * 4);
            SDL_UpdateTexture(t, nullptr, argb.data(), src.Width() * 4);
            // The game's texture settings, so both sample the same way.
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, src.pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
            textures_.push_back(t);
        }
        calls_.push_back({t, true, call.vertices, call.indices});
    }
}

BareSdlReplay::BareSdlReplay(int width, int height, const SdlRenderBackend::CallLog& log, Color clear)
    : clear_(clear) {
    if (!MakeTarget(width, height)) return;
    std::map<const SDL_Texture*, SDL_Texture*> made;
    for (const auto& call : log.calls) {
        SDL_Texture*& t = made[call.texture];
        if (!t) {
            auto found = log.textures.find(call.texture);
            // A call whose texture is not in the log is left out of the replay. Its map entry
            // stays null, so a later call looks again.
            if (found == log.textures.end()) continue;
            const SdlRenderBackend::CallLog::Image& image = found->second;
            t = SDL_CreateTexture(renderer_, image.format, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
            if (!t) continue;
            SDL_UpdateTexture(t, nullptr, image.pixels.data(), image.width * 4);
            SDL_SetTextureScaleMode(t, image.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            textures_.push_back(t);
        }
        // Blending is kept per call, because one texture may be drawn both ways within a frame.
        calls_.push_back({t, call.blend, call.vertices, call.indices});
    }
}

bool BareSdlReplay::MakeTarget(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    return renderer_ != nullptr;
}

BareSdlReplay::~BareSdlReplay() {
    // The order matters: destroying the renderer also frees its textures, and the renderer draws
    // into the surface until it is gone.
    for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void BareSdlReplay::DrawFrame() {
    if (!renderer_) return;
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Nothing is clamped, so components
    // must lie within 0 to 1.
    auto byte = [](float v) { return static_cast<Uint8>(v * 255.0f + 0.5f); };
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, byte(clear_.r), byte(clear_.g), byte(clear_.b), 255);
    SDL_RenderClear(renderer_);
    for (const Call& c : calls_) {
        // As the game's backend does: the mode is set where it changes (SDL keeps it per texture).
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(c.texture, &mode);
        const SDL_BlendMode wanted = c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        if (mode != wanted) SDL_SetTextureBlendMode(c.texture, wanted);
        // The cast relies on Vertex2D having the same memory layout as SDL_Vertex.
        SDL_RenderGeometry(renderer_, c.texture, reinterpret_cast<const SDL_Vertex*>(c.vertices.data()),
                           int(c.vertices.size()), c.indices.data(), int(c.indices.size()));
    }
    // SDL may queue draws, so the flush makes the work happen before this returns.
    SDL_RenderFlush(renderer_);
}

}  // namespace tess
