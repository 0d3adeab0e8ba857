/*
 * Stands in for a real backend and stores what it is given for later inspection. Draw calls gather
 * between one BeginFrame and the next, so Calls() still holds the frame after EndFrame. The size
 * is whatever the constructor or SetSize was given, and reading pixels back fails because none
 * exist.
 */
#pragma once

#include <vector>

#include "platform/render/RenderBackend.h"

namespace tess {

// Keeps the draw calls of the last frame (tests, and the benchmark that replays a frame with bare SDL).
class RecordingRenderer : public RenderBackend {
public:
    struct DrawCall {
        // Not owned: the texture must still be alive when a recorded call is replayed.
        const Texture* texture;
        std::vector<Vertex2D> vertices;
        std::vector<int> indices;
    };

    explicit RecordingRenderer(int width = 1080, int height = 1920) : width_(width), height_(height) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    void BeginFrame(Color clear) override;
    void Draw(const Texture& texture, const Vertex2D* vertices, int vertexCount, const int* indices,
              int indexCount) override;
    void EndFrame() override { ++frames_; }
    void SetClipRect(int x, int y, int width, int height) override;
    void ResetClipRect() override { hasClip_ = false; }
    bool ReadPixels(std::vector<uint8_t>&) override { return false; }
    bool WritePng(const std::string&) override { return false; }

    // The next BeginFrame empties this list, so copy it to keep a frame longer.
    const std::vector<DrawCall>& Calls() const { return calls_; }
    Color LastClear() const { return clear_; }
    int Frames() const { return frames_; }
    bool HasClip() const { return hasClip_; }
    // Resetting the clip leaves these four values as they were; they count only while HasClip() is
    // true.
    int ClipX() const { return clip_[0]; }
    int ClipY() const { return clip_[1]; }
    int ClipWidth() const { return clip_[2]; }
    int ClipHeight() const { return clip_[3]; }

private:
    int width_, height_;
    std::vector<DrawCall> calls_;
    Color clear_{};
    int frames_ = 0;
    bool hasClip_ = false;
    int clip_[4] = {0, 0, 0, 0};
};

}  // namespace tess
