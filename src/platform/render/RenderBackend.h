#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/render/Texture.h"

namespace tess {

// One vertex handed to a backend: a position in screen pixels with the origin at the top left and y
// down (the way SDL addresses the window), an 8-bit straight-alpha colour that modulates the texture,
// and texture coordinates (0, 0 the top left texel). Laid out like SDL_Vertex so it goes to SDL as is.
struct Vertex2D {
    float x = 0, y = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

// Where frames go: a window, an off-screen surface, or nowhere. One frame is BeginFrame, any number of
// Draw calls (indexed triangle lists, alpha blended, in order), EndFrame.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // Size of the drawing surface in pixels (the window's drawable size for a window).
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    virtual void BeginFrame(Color clear) = 0;
    virtual void Draw(const Texture& texture, const Vertex2D* vertices, int vertexCount, const int* indices,
                      int indexCount) = 0;
    virtual void EndFrame() = 0;

    // Restricts drawing to a rectangle (screen pixels, top left origin) until the next reset or frame.
    virtual void SetClipRect(int x, int y, int width, int height) = 0;
    virtual void ResetClipRect() = 0;

    // The frame drawn so far as RGBA rows, top to bottom. For a window, read before EndFrame: once a
    // frame is presented its contents are undefined.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba) = 0;
    virtual bool WritePng(const std::string& path) = 0;

    // False for the backend that draws nothing: callers may skip building the frame.
    virtual bool Draws() const { return true; }
};

}  // namespace tess
