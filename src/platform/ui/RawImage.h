#pragma once

#include <memory>

#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace tess {

// A texture (white when there is none) stretched over the object's rectangle. uvRect picks the part
// of the texture shown, in texture coordinates: x, y from the top left, (0, 0, 1, 1) the whole texture.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    tess::Rect uvRect{0, 0, 1, 1};

    const std::shared_ptr<Texture>& MainTexture() const override;

protected:
    void PopulateMesh(std::vector<UIVertex>& quads) override;
    bool MeshInputsChanged() override;

private:
    const Texture* builtTexture_ = nullptr;
    tess::Rect builtUv_{-1, -1, -1, -1};
};

}  // namespace tess
