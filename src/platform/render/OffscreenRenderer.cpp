/*
 * Sets up a software renderer over a 32-bit surface and hands it to the base class, which does the
 * drawing.
 */
#include "platform/render/OffscreenRenderer.h"

#include <SDL2/SDL.h>

#include "platform/core/Log.h"

namespace tess {

OffscreenRenderer::OffscreenRenderer(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        Log::Error(std::string("Off-screen surface failed: ") + SDL_GetError());
        return;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer) {
        Log::Error(std::string("Software renderer failed: ") + SDL_GetError());
        return;
    }
    SetRenderer(renderer);
}

OffscreenRenderer::~OffscreenRenderer() {
    // The renderer draws into surface_, so it must go first; the base destructor would release it
    // only after the surface was freed.
    ReleaseRenderer();
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::EndFrame() {
    // SDL queues render commands; flush so the surface holds the frame once EndFrame returns.
    if (Renderer()) SDL_RenderFlush(Renderer());
    FinishFrame();
}

}  // namespace tess
