#pragma once

#include <vector>

#include "platform/render/RecordingRenderer.h"
#include "platform/render/SdlRenderBackend.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace tess {

// A frame replayed with nothing but SDL calls (clear, SDL_RenderGeometry over prebuilt vertex arrays,
// flush) on its own software renderer and surface, with its textures uploaded once up front.
class BareSdlReplay {
public:
    // The canvas's draw calls as they stand, each straight to SDL_RenderGeometry, blended, sampled as
    // the texture asks: what a renderer without stretched copies or batching of its own pays for them.
    BareSdlReplay(int width, int height, const std::vector<RecordingRenderer::DrawCall>& frame, Color clear);
    // Exactly the SDL calls an SdlRenderBackend made in its last logged frame, on copies of the textures
    // it drew from with the same format, scale and blend modes: the floor for that renderer's frame.
    BareSdlReplay(int width, int height, const SdlRenderBackend::CallLog& log, Color clear);
    ~BareSdlReplay();
    BareSdlReplay(const BareSdlReplay&) = delete;
    BareSdlReplay& operator=(const BareSdlReplay&) = delete;

    bool Ok() const { return renderer_ != nullptr; }
    void DrawFrame();

private:
    struct Call {
        SDL_Texture* texture;
        bool blend;
        std::vector<Vertex2D> vertices;
        std::vector<int> indices;
    };
    bool MakeTarget(int width, int height);

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    std::vector<Call> calls_;
    Color clear_;
};

}  // namespace tess
