#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vec2.h"
#include "platform/ui/Graphic.h"

namespace tess {

// A soft outline and a drop shadow under a text, drawn from copies of its glyph quads: a ring of
// outlineSteps copies at outlineWidth, then one copy at shadowOffset, all beneath the text itself. The
// copies take their colour's alpha times the glyph's, and fade with the text's display alpha. Put it after
// any effect that relies on four vertices per character: it multiplies the quads.
class TextShadow : public MeshEffect {
public:
    Color outlineColor{0.05f, 0.07f, 0.16f, 0.55f};
    float outlineWidth = 3.0f;  // reference pixels; 0 leaves the outline out
    int outlineSteps = 8;
    Color shadowColor{0.0f, 0.0f, 0.05f, 0.45f};
    Vec2 shadowOffset{0.0f, -6.0f};  // reference pixels; (0, 0) leaves the shadow out

    void ModifyMesh(std::vector<UIVertex>& quads) override;
};

}  // namespace tess
