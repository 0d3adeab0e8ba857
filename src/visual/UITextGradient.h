#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Graphic.h"

namespace tess {

// Tints a text (or any graphic on the same object) with a two-colour linear gradient laid over every
// quad on its own: at angle 0 each glyph runs from m_color2 at its bottom edge to m_color1 at its top,
// at 90 from left to right. The vertex colour multiplies the gradient, alpha included.
class UITextGradient : public MeshEffect {
public:
    Color m_color1 = Color::White();  // at gradient coordinate 1
    Color m_color2 = Color::White();  // at gradient coordinate 0
    float m_angle = 0;                // degrees

    void ModifyMesh(std::vector<UIVertex>& quads) override;

    // Field edits and switching the effect on or off rebuild the graphic's mesh.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Applied {
        Color color1, color2;
        float angle = 0;
        bool valid = false;
    };
    void RequestRebuild();

    Applied applied_;
};

}  // namespace tess
