#pragma once

#include <memory>

#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace tess {

// A sprite (white when there is none) tinted by the colour, drawn over the object's rectangle: whole
// (Simple), as a 9-slice whose edges keep their size (Sliced, when the sprite has a border), or partly
// (Filled: a horizontal or vertical bar, or a radial wedge, by fillAmount).
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1;
    // Radial360 Bottom 0 / Right 1 / Top 2 / Left 3 (where the wedge starts).
    enum OriginHorizontal { OriginLeft = 0, OriginRight = 1 };
    enum OriginVertical { OriginBottom = 0, OriginTop = 1 };
    enum Origin360 { Origin360Bottom = 0, Origin360Right = 1, Origin360Top = 2, Origin360Left = 3 };

    std::shared_ptr<Sprite> sprite;
    // Shown instead of sprite while set (streamed images), leaving sprite as configured.
    std::shared_ptr<Sprite> overrideSprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.0f;  // 0..1
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool fillCenter = true;  // sliced: draw the middle
    bool preserveAspect = false;

    const std::shared_ptr<Sprite>& ActiveSprite() const { return overrideSprite ? overrideSprite : sprite; }
    const std::shared_ptr<Texture>& MainTexture() const override;
    // Sizes the rectangle to the sprite's pixel size.
    void SetNativeSize();

protected:
    void PopulateMesh(std::vector<UIVertex>& quads) override;
    bool MeshInputsChanged() override;

private:
    struct Inputs {
        const Sprite* sprite = nullptr;
        Type type = Type::Simple;
        FillMethod fillMethod = FillMethod::Radial360;
        float fillAmount = 1.0f;
        int fillOrigin = 0;
        bool fillClockwise = true, fillCenter = true, preserveAspect = false;
        bool operator==(const Inputs&) const = default;
    };
    Inputs CurrentInputs() const;
    tess::Rect DrawRect(const Sprite* s) const;
    void AddSliced(std::vector<UIVertex>& quads, const tess::Rect& r, const Sprite& s) const;
    void AddFilled(std::vector<UIVertex>& quads, const tess::Rect& r, Vec2 uvMin, Vec2 uvMax) const;

    Inputs built_;
    bool builtOnce_ = false;
};

}  // namespace tess
