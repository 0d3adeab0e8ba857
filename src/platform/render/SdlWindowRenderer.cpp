/*
 * Opens an SDL window and attaches a renderer, accelerated if possible and software otherwise.
 * Construction stops at the first step that fails, so Ok() tells whether drawing is possible and
 * the destructor undoes only what succeeded. Drawing itself goes through the base class, and
 * EndFrame shows the result.
 */
#include "platform/render/SdlWindowRenderer.h"

#include <SDL2/SDL.h>

#include "platform/core/Log.h"

namespace tess {

SdlWindowRenderer::SdlWindowRenderer(int width, int height, const std::string& title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("SDL video init failed: ") + SDL_GetError());
        return;
    }
    videoInit_ = true;
#ifdef __EMSCRIPTEN__
    // A canvas that can be see-through, where the game leaves it clear (the letterbox).
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
#endif
    // GL attributes apply at window creation, so they must be set before this call.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::Error(std::string("Window creation failed: ") + SDL_GetError());
        return;
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer) {
        accelerated_ = true;
    } else {
        // Log before the retry, which could overwrite SDL's error text.
        Log::Warning(std::string("No accelerated renderer (") + SDL_GetError() + "), drawing in software");
        renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        Log::Error(std::string("Renderer creation failed: ") + SDL_GetError());
        return;
    }
    SetRenderer(renderer);
}

SdlWindowRenderer::~SdlWindowRenderer() {
    // The base destructor runs only after this body, too late for a renderer that must go before
    // its window.
    ReleaseRenderer();
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

float SdlWindowRenderer::PixelsPerPoint() const {
    int points = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &points, &h);
    // 1600 pixels across 800 points gives 2.0; without a window, or at zero width, 1.0 avoids
    // dividing by zero.
    return points > 0 ? float(Width()) / float(points) : 1.0f;
}

void SdlWindowRenderer::EndFrame() {
    if (Renderer()) SDL_RenderPresent(Renderer());
    FinishFrame();
}

}  // namespace tess
