#include "visual/GradientBackground.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace tess {

namespace {

uint8_t ToByte(float v) {
    return v <= 0 ? 0 : v >= 1 ? 255 : uint8_t(std::floor(v * 255.0f + 0.5f));
}

void Write(std::vector<uint8_t>& pixels, size_t texel, const Color& c) {
    pixels[texel * 4 + 0] = ToByte(c.r);
    pixels[texel * 4 + 1] = ToByte(c.g);
    pixels[texel * 4 + 2] = ToByte(c.b);
    pixels[texel * 4 + 3] = ToByte(c.a);
}

}  // namespace

void GradientBackground::Awake() {
    // Linear filtering (the texture default) does the blending; sampling clamps at the edges.
    backgroundTexture = std::make_shared<Texture>(1, 2);
    backgroundTexture->pointFilter = false;
    SetColor(bottomColor, topColor);
}

void GradientBackground::SetColor(const Color& color1, const Color& color2) {
    // Texture rows run top to bottom: row 1 is the lower one.
    std::vector<uint8_t>& pixels = backgroundTexture->MutablePixels();
    Write(pixels, 1, color1);
    Write(pixels, 0, color2);
    if (!image) {
        Log::Warning("GradientBackground " + gameObject().name + ": no image to show the gradient on");
        return;
    }
    image->texture = backgroundTexture;
}

}  // namespace tess
