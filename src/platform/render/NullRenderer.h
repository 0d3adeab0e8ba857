#pragma once

#include "platform/render/RenderBackend.h"

namespace tess {

// Draws nothing (headless runs without screenshots). Reports a size so layout code sees a screen.
class NullRenderer : public RenderBackend {
public:
    explicit NullRenderer(int width = 1080, int height = 1920) : width_(width), height_(height) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void BeginFrame(Color) override {}
    void Draw(const Texture&, const Vertex2D*, int, const int*, int) override {}
    void EndFrame() override {}
    void SetClipRect(int, int, int, int) override {}
    void ResetClipRect() override {}
    bool ReadPixels(std::vector<uint8_t>&) override { return false; }
    bool WritePng(const std::string&) override { return false; }
    bool Draws() const override { return false; }

private:
    int width_, height_;
};

}  // namespace tess
