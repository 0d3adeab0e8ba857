#pragma once

#include <vector>

#include "platform/render/RecordingRenderer.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace tess {

// The floor a frame's drawing can reach: a recorded frame replayed with nothing but SDL calls (clear,
// SDL_RenderGeometry over prebuilt vertex arrays, flush) on its own software renderer and surface, with
// its textures uploaded once up front. The render benchmark measures the canvas renderer against it.
class BareSdlReplay {
public:
    BareSdlReplay(int width, int height, const std::vector<RecordingRenderer::DrawCall>& frame, Color clear);
    ~BareSdlReplay();
    BareSdlReplay(const BareSdlReplay&) = delete;
    BareSdlReplay& operator=(const BareSdlReplay&) = delete;

    bool Ok() const { return renderer_ != nullptr; }
    void DrawFrame();

private:
    struct Call {
        SDL_Texture* texture;
        std::vector<Vertex2D> vertices;
        std::vector<int> indices;
    };
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    std::vector<Call> calls_;
    Color clear_;
};

}  // namespace tess
