#pragma once

#include "PngFile.h"
#include "art/ArtId.h"
#include "art/Raster.h"
#include "platform/render/Texture.h"

namespace tess::artgen {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

// An opaque canvas that draws textures the way the game's renderer does: linear filtering of straight
// alpha texels, a colour tint multiplied in, then SDL's "blend" mode. Edge fringes or 9-slice seams show
// up here exactly as they would on screen.
class SheetCanvas {
public:
    SheetCanvas(int width, int height, Rgba background);

    void FillBox(Box box, Rgba colour);
    void Draw(const Texture& texture, Box dst, Rgba tint = Rgba::Grey(1));
    void DrawRegion(const Texture& texture, Box src, Box dst, Rgba tint);
    // `scale` draws the borders smaller or larger, as an image scaled as a whole shows them (a pill
    // shorter than its texture keeps round ends that way).
    void DrawNineSlice(const Texture& texture, NineSlice border, Box dst, Rgba tint = Rgba::Grey(1),
                       float scale = 1.0f);
    void DrawImage(const Image& image, float x, float y, Rgba tint = Rgba::Grey(1));

    Image ToImage() const;

private:
    void Blend(int x, int y, Rgba c);

    int width_, height_;
    std::vector<float> px_;  // RGB, opaque
};

}  // namespace tess::artgen
