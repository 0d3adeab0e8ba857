#include "platform/render/SdlRenderBackend.h"

#include <SDL2/SDL.h>

#include <cstddef>

#include "platform/core/Log.h"
#include "platform/render/PngFile.h"

namespace tess {

static_assert(sizeof(Vertex2D) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex2D, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex2D, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex2D, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

// Textures unused for this many frames are dropped (destroyed images, atlases that were replaced).
constexpr int64_t EvictAfterFrames = 600;

Uint8 ToByte(float v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    return static_cast<Uint8>(v * 255.0f + 0.5f);
}

}  // namespace

SdlRenderBackend::~SdlRenderBackend() {
    ReleaseRenderer();
}

void SdlRenderBackend::ReleaseRenderer() {
    for (auto& [id, entry] : textures_) SDL_DestroyTexture(entry.texture);
    textures_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

int SdlRenderBackend::Width() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderBackend::Height() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlRenderBackend::BeginFrame(Color clear) {
    if (!renderer_) return;
    ++frame_;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
    SDL_RenderClear(renderer_);
}

SDL_Texture* SdlRenderBackend::Upload(const Texture& texture) {
    Uploaded& entry = textures_[texture.Id()];
    entry.lastUsedFrame = frame_;
    if (entry.texture && entry.version == texture.Version() && entry.pointFilter == texture.pointFilter)
        return entry.texture;
    const int w = texture.Width(), h = texture.Height();
    if (w <= 0 || h <= 0 || texture.Pixels().size() < size_t(w) * h * 4) return nullptr;
    if (entry.texture && (entry.width != w || entry.height != h)) {
        SDL_DestroyTexture(entry.texture);
        entry.texture = nullptr;
    }
    if (!entry.texture) {
        // ARGB8888 is native to every SDL renderer, the software one included, so draws need no conversion.
        entry.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!entry.texture) {
            Log::Error(std::string("Texture upload failed: ") + SDL_GetError());
            textures_.erase(texture.Id());
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.width = w;
        entry.height = h;
    }
    SDL_SetTextureScaleMode(entry.texture, texture.pointFilter ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    scratch_.resize(size_t(w) * h * 4);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, texture.Pixels().data(), w * 4, SDL_PIXELFORMAT_ARGB8888,
                      scratch_.data(), w * 4);
    SDL_UpdateTexture(entry.texture, nullptr, scratch_.data(), w * 4);
    entry.version = texture.Version();
    entry.pointFilter = texture.pointFilter;
    ++uploads_;
    return entry.texture;
}

void SdlRenderBackend::Draw(const Texture& texture, const Vertex2D* vertices, int vertexCount,
                            const int* indices, int indexCount) {
    if (!renderer_ || vertexCount <= 0) return;
    SDL_Texture* t = Upload(texture);
    if (!t) return;
    if (SDL_RenderGeometry(renderer_, t, reinterpret_cast<const SDL_Vertex*>(vertices), vertexCount, indices,
                           indexCount) != 0)
        Log::Error(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
}

void SdlRenderBackend::SetClipRect(int x, int y, int width, int height) {
    if (!renderer_) return;
    SDL_Rect r{x, y, width, height};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderBackend::ResetClipRect() {
    if (renderer_) SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderBackend::FinishFrame() {
    if (frame_ % 60 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsedFrame > EvictAfterFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SdlRenderBackend::ReadPixels(std::vector<uint8_t>& rgba) {
    if (!renderer_) return false;
    const int w = Width(), h = Height();
    rgba.resize(size_t(w) * h * 4);
    // A clip rectangle would limit the read-back on some drivers; read the whole target.
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4);
    if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    if (rc != 0) {
        Log::Error(std::string("Reading the frame back failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SdlRenderBackend::WritePng(const std::string& path) {
    std::vector<uint8_t> rgba;
    return ReadPixels(rgba) && PngFile::Write(path, Width(), Height(), rgba);
}

}  // namespace tess
