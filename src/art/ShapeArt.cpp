#include "art/ShapeArt.h"

#include "art/Sdf.h"

namespace tess {
namespace {

// Shapes that reach the texture edge stop half a pixel short, so the outermost texels are part of the
// antialiased ramp and a 9-slice edge meets its neighbour without a seam.
constexpr float kEdgeInset = 0.5f;

}  // namespace

Raster ShapeArt::RoundedRect() {
    Raster r(kRectSize, kRectSize);
    const Vec2 c(kRectSize * 0.5f, kRectSize * 0.5f);
    const Vec2 half(kRectSize * 0.5f - kEdgeInset, kRectSize * 0.5f - kEdgeInset);
    r.Fill([&](Vec2 p) { return Sdf::RoundedBox(p, c, half, kRectRadius); }, Rgba::Grey(1));
    return r;
}

Raster ShapeArt::RoundedRectOutline() {
    Raster r(kRectSize, kRectSize);
    const Vec2 c(kRectSize * 0.5f, kRectSize * 0.5f);
    const float w = kOutlineWidth * 0.5f;
    // The line's outer edge follows RoundedRect's edge, so the two stack as fill and border.
    const Vec2 half(kRectSize * 0.5f - kEdgeInset - w, kRectSize * 0.5f - kEdgeInset - w);
    r.Fill([&](Vec2 p) { return Sdf::Outline(Sdf::RoundedBox(p, c, half, kRectRadius - w), w); },
           Rgba::Grey(1));
    return r;
}

Raster ShapeArt::Circle() {
    Raster r(kCircleSize, kCircleSize);
    const Vec2 c(kCircleSize * 0.5f, kCircleSize * 0.5f);
    r.Fill([&](Vec2 p) { return Sdf::Circle(p, c, kCircleSize * 0.5f - 1.0f); }, Rgba::Grey(1));
    return r;
}

Raster ShapeArt::Panel() {
    Raster r(kPanelSize, kPanelSize);
    const Vec2 c(kPanelSize * 0.5f, kPanelSize * 0.5f);
    const Vec2 half(kPanelSize * 0.5f - kPanelMargin, kPanelSize * 0.5f - kPanelMargin);
    // Shadow falls a little below the panel, as if lit from above.
    const Vec2 shadowCentre = c + Vec2(0, float(kPanelShadowDrop));
    r.Shadow([&](Vec2 p) { return Sdf::RoundedBox(p, shadowCentre, half - Vec2(4, 4), kPanelRadius); },
             Rgba::Grey(0, 0.42f), 14.0f);
    r.Fill([&](Vec2 p) { return Sdf::RoundedBox(p, c, half, kPanelRadius); }, Rgba::Grey(1));
    return r;
}

Raster ShapeArt::Pill() {
    Raster r(kPillWidth, kPillHeight);
    const Vec2 c(kPillWidth * 0.5f, kPillHeight * 0.5f);
    const Vec2 half(kPillWidth * 0.5f - kEdgeInset, kPillHeight * 0.5f - kEdgeInset);
    r.Fill([&](Vec2 p) { return Sdf::RoundedBox(p, c, half, half.y); }, Rgba::Grey(1));
    return r;
}

Raster ShapeArt::BackgroundGradient() {
    Raster r(kGradientWidth, kGradientHeight);
    const Rgba top = Rgba::Hex(0x26305c), bottom = Rgba::Hex(0x141a33);
    // Texel centres span the ends exactly, so a stretched image starts and ends on the two colours.
    r.Cover([](Vec2) { return 1.0f; },
            [&](Vec2 p) { return Rgba::Mix(top, bottom, (p.y - 0.5f) / float(kGradientHeight - 1)); });
    return r;
}

}  // namespace tess
