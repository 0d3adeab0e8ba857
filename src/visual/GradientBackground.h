#pragma once

#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/Color.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"

namespace tess {

// Fills a raw image with a vertical two-colour gradient: a 1 x 2 texture stretched over the image,
// blended by linear filtering (pure colours in the outer quarters, a linear mix between the texel
// centres). The colours are read once, when created.
class GradientBackground : public Behaviour {
public:
    RawImage* image = nullptr;
    Color bottomColor = Color::White();
    Color topColor = Color::Black();
    std::shared_ptr<Texture> backgroundTexture;  // made when created

    void Awake() override;

private:
    void SetColor(const Color& color1, const Color& color2);
};

}  // namespace tess
