#pragma once

#include "platform/render/SdlRenderBackend.h"

struct SDL_Surface;

namespace tess {

// Draws into an SDL surface of a fixed size with SDL's software renderer: headless screenshots, the
// pixel tests and benchmarks. No window and no video driver needed.
class OffscreenRenderer : public SdlRenderBackend {
public:
    OffscreenRenderer(int width, int height);
    ~OffscreenRenderer() override;
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // False when the surface or renderer could not be made (then every call does nothing).
    bool Ok() const { return Renderer() != nullptr; }
    void EndFrame() override;

private:
    SDL_Surface* surface_ = nullptr;
};

}  // namespace tess
