#pragma once

#include <string>

#include "platform/render/SdlRenderBackend.h"

struct SDL_Window;

namespace tess {

// A resizable desktop window titled "Tessaroo", drawn with an accelerated SDL renderer synchronised
// to the display, or with SDL's software renderer where no accelerated one can be made.
class SdlWindowRenderer : public SdlRenderBackend {
public:
    SdlWindowRenderer(int width, int height, const std::string& title = "Tessaroo");
    ~SdlWindowRenderer() override;
    SdlWindowRenderer(const SdlWindowRenderer&) = delete;
    SdlWindowRenderer& operator=(const SdlWindowRenderer&) = delete;

    bool Ok() const { return Renderer() != nullptr; }
    bool Accelerated() const { return accelerated_; }
    SDL_Window* Window() const { return window_; }
    // Drawable pixels per window point (above 1 on high-density displays): SDL reports the mouse in
    // points, the frame is drawn in pixels.
    float PixelsPerPoint() const;
    void EndFrame() override;

private:
    SDL_Window* window_ = nullptr;
    bool videoInit_ = false;
    bool accelerated_ = false;
};

}  // namespace tess
