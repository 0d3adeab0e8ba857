/*
 * Records a frame in place of drawing it: BeginFrame empties the list and Draw appends to it.
 */
#include "platform/render/RecordingRenderer.h"

namespace tess {

void RecordingRenderer::BeginFrame(Color clear) {
    calls_.clear();
    clear_ = clear;
    hasClip_ = false;
}

void RecordingRenderer::Draw(const Texture& texture, const Vertex2D* vertices, int vertexCount,
                             const int* indices, int indexCount) {
    // Vertices and indices are copied, so the caller may reuse its buffers; the texture is kept
    // only by address.
    calls_.push_back({&texture, std::vector<Vertex2D>(vertices, vertices + vertexCount),
                      std::vector<int>(indices, indices + indexCount)});
}

void RecordingRenderer::SetClipRect(int x, int y, int width, int height) {
    hasClip_ = true;
    clip_[0] = x;
    clip_[1] = y;
    clip_[2] = width;
    clip_[3] = height;
}

}  // namespace tess
