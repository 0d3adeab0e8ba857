/*
 * Turns a sprite and its fill settings into coloured, textured quads. PopulateMesh records the
 * inputs it builds from, then picks a nine-part, partial or plain layout; MeshInputsChanged later
 * compares the current fields with that record to tell whether a rebuild is due. The layouts all
 * end in AddQuad, which derives texture coordinates from positions through a UvMap, so a partial
 * shape crops the sprite instead of squeezing it.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tess {

namespace {

// Maps positions in the rectangle that shows the whole sprite to its texture coordinates.
struct UvMap {
    tess::Rect r;
    Vec2 uvMin, uvMax;  // top left, bottom right
    Vec2 operator()(float x, float y) const {
        const float fx = r.width != 0 ? (x - r.x) / r.width : 0;
        // Measured from the top edge because uvMin is the top left: the top of the rectangle gives
        // 0, the bottom 1. A rectangle without height gives 0 instead of dividing by zero.
        const float fy = r.height != 0 ? (r.y + r.height - y) / r.height : 0;
        return {uvMin.x + fx * (uvMax.x - uvMin.x), uvMin.y + fy * (uvMax.y - uvMin.y)};
    }
};

void AddQuad(std::vector<UIVertex>& quads, const Vec2 (&p)[4], const UvMap& map, const Color& color) {
    for (const Vec2& v : p) quads.push_back({{v.x, v.y, 0}, color, map(v.x, v.y)});
}

// Corners upper left, upper right, lower right, lower left.
void AddRect(std::vector<UIVertex>& quads, float x0, float y0, float x1, float y1, const UvMap& map,
             const Color& color) {
    const Vec2 p[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    AddQuad(quads, p, map, color);
}

// The point where the ray at `degrees` from the centre leaves the square [-1, 1]^2.
Vec2 SquareBoundary(double degrees) {
    // Dividing by the larger of the two components pushes the point from the unit circle out to
    // the square: 0 degrees gives (1, 0) and 45 degrees gives (1, 1). The divisor is at least
    // about 0.7, so it cannot be zero.
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double m = std::max(std::abs(c), std::abs(s));
    return {float(c / m), float(s / m)};
}

}  // namespace

const std::shared_ptr<Texture>& Image::MainTexture() const {
    const auto& s = ActiveSprite();
    return s && s->texture() ? s->texture() : Texture::White();
}

void Image::SetNativeSize() {
    const auto& s = ActiveSprite();
    RectTransform* rt = Rect();
    if (!s || !rt) return;
    // Joins the anchors so that sizeDelta alone sets the size; a rectangle stretched between its
    // anchors loses that stretch.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = s->Size();
}

// The values are positional and must follow the field order of Inputs. The sprite is compared by
// address, so a change inside the same Sprite object does not show up here.
Image::Inputs Image::CurrentInputs() const {
    return {ActiveSprite().get(), type,          fillMethod, fillAmount,
            fillOrigin,           fillClockwise, fillCenter, preserveAspect};
}

bool Image::MeshInputsChanged() {
    // The flag is needed because built_ starts with default values, which an untouched image would
    // match before its first build.
    return !builtOnce_ || !(CurrentInputs() == built_);
}

tess::Rect Image::DrawRect(const Sprite* s) const {
    RectTransform* rt = Rect();
    tess::Rect r = rt ? rt->GetRect() : tess::Rect{};
    if (!preserveAspect || !s || s->Size().x <= 0 || s->Size().y <= 0 || r.width <= 0 || r.height <= 0)
        return r;
    // rt is set here, as PopulateMesh returns before calling this when there is no rectangle.
    const Vec2 pivot = rt->pivot;
    const float spriteRatio = s->Size().x / s->Size().y, rectRatio = r.width / r.height;
    // Keeps the limiting side and shortens the other, sharing the gap by the pivot: a 200 by 100
    // sprite in a 100 by 100 rectangle gets height 50, and a pivot of 0.5 raises it by 25.
    if (spriteRatio > rectRatio) {
        const float h = r.width / spriteRatio;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        const float w = r.height * spriteRatio;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

void Image::PopulateMesh(std::vector<UIVertex>& quads) {
    // Recorded before the early return, so an image without a rectangle does not report changed
    // inputs on each check.
    built_ = CurrentInputs();
    builtOnce_ = true;
    if (!Rect()) return;
    const Sprite* s = ActiveSprite().get();
    const Vec2 uvMin = s ? s->UvMin() : Vec2{0, 0}, uvMax = s ? s->UvMax() : Vec2{1, 1};
    // Uses the full rectangle, so preserveAspect has no effect on slices. A sliced image without a
    // border falls through to the plain quad.
    if (type == Type::Sliced && s && s->border().Any()) {
        AddSliced(quads, Rect()->GetRect(), *s);
        return;
    }
    const tess::Rect r = DrawRect(s);
    if (type == Type::Filled) {
        AddFilled(quads, r, uvMin, uvMax);
        return;
    }
    AddRect(quads, r.x, r.y, r.x + r.width, r.y + r.height, {r, uvMin, uvMax}, color);
}

void Image::AddSliced(std::vector<UIVertex>& quads, const tess::Rect& r, const Sprite& s) const {
    SpriteBorder b = s.border();
    // Edges wider than the rectangle shrink in proportion, as 9-slices do.
    if (b.left + b.right > r.width && b.left + b.right > 0) {
        // Borders of 60 and 60 in a width of 90 give k = 0.75 and 45 each, which leaves no middle
        // column.
        const float k = r.width / (b.left + b.right);
        b.left *= k;
        b.right *= k;
    }
    if (b.bottom + b.top > r.height && b.bottom + b.top > 0) {
        const float k = r.height / (b.bottom + b.top);
        b.bottom *= k;
        b.top *= k;
    }
    // The unscaled border cuts the texture, so a shrunken edge still shows the whole edge of the
    // sprite, only smaller.
    const SpriteBorder& sb = s.border();
    const Vec2 size = s.Size(), uvMin = s.UvMin(), uvMax = s.UvMax();
    const float du = size.x > 0 ? (uvMax.x - uvMin.x) / size.x : 0;
    const float dv = size.y > 0 ? (uvMax.y - uvMin.y) / size.y : 0;
    const float xs[4] = {r.x, r.x + b.left, r.x + r.width - b.right, r.x + r.width};
    const float ys[4] = {r.y, r.y + b.bottom, r.y + r.height - b.top, r.y + r.height};
    const float us[4] = {uvMin.x, uvMin.x + sb.left * du, uvMax.x - sb.right * du, uvMax.x};
    const float vs[4] = {uvMax.y, uvMax.y - sb.bottom * dv, uvMin.y + sb.top * dv, uvMin.y};  // bottom to top
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            // Each cell has its own map, which lets the middle stretch while the corners do not.
            // Row j runs from ys[j] up to ys[j + 1], so its top texture edge is vs[j + 1].
            const UvMap cell{
                {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, {us[i], vs[j + 1]}, {us[i + 1], vs[j]}};
            AddRect(quads, xs[i], ys[j], xs[i + 1], ys[j + 1], cell, color);
        }
}

void Image::AddFilled(std::vector<UIVertex>& quads, const tess::Rect& r, Vec2 uvMin, Vec2 uvMax) const {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0 || r.width <= 0 || r.height <= 0) return;
    // Spans the whole rectangle, not the filled part, so a bar at 0.3 shows 30 percent of the
    // sprite at its normal scale.
    const UvMap map{r, uvMin, uvMax};
    if (fillMethod == FillMethod::Horizontal) {
        const float w = r.width * amount;
        // An origin other than 1, such as one left over from a radial fill, counts as left here
        // and as bottom in the vertical case.
        if (fillOrigin == OriginRight)
            AddRect(quads, r.x + r.width - w, r.y, r.x + r.width, r.y + r.height, map, color);
        else
            AddRect(quads, r.x, r.y, r.x + w, r.y + r.height, map, color);
        return;
    }
    if (fillMethod == FillMethod::Vertical) {
        const float h = r.height * amount;
        if (fillOrigin == OriginTop)
            AddRect(quads, r.x, r.y + r.height - h, r.x + r.width, r.y + r.height, map, color);
        else
            AddRect(quads, r.x, r.y, r.x + r.width, r.y + h, map, color);
        return;
    }
    // Radial: angles are measured in the rectangle's own normalised square, so its corners sit at 45
    // degrees and equal fill steps sweep equal shares of every quadrant. One quad per quadrant touched:
    // the centre, where the wedge enters, the quadrant's corner if passed, where it leaves.
    static constexpr double StartAngle[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const double start = StartAngle[std::clamp(fillOrigin, 0, 3)];
    const double sweep = 360.0 * amount;
    // Angles grow counter-clockwise, so a clockwise wedge ends at start. This keeps a <= b for
    // both directions: from the top (90), a clockwise quarter covers 0 to 90, the upper right.
    const double a = fillClockwise ? start - sweep : start, b = fillClockwise ? start : start + sweep;
    const Vec2 c = r.Center(), half{r.width * 0.5f, r.height * 0.5f};
    auto place = [&](Vec2 n) { return Vec2{c.x + n.x * half.x, c.y + n.y * half.y}; };
    for (int k = 0; k < 4; ++k) {
        // The wedge can reach below 0 or past 360, so each quadrant is also tried in neighbouring
        // turns. A clockwise half from the top covers -90 to 90, and its lower right part is found
        // as k = 3, m = -1. Turns that do not overlap are skipped below.
        for (int m = int(std::floor((a - 90.0 * (k + 1)) / 360.0));
             m <= int(std::ceil((b - 90.0 * k) / 360.0)); ++m) {
            const double base = 90.0 * k + 360.0 * m;
            const double lo = std::max(a, base), hi = std::min(b, base + 90.0);
            if (hi - lo <= 1e-9) continue;
            const Vec2 p0 = place(SquareBoundary(lo)), p1 = place(SquareBoundary(hi));
            const double corner = base + 45.0;
            // When the corner is not inside the wedge, mid repeats p1 and the quad collapses to a
            // triangle. Starting at the centre makes both triangles of the quad (0 1 2 and 2 3 0)
            // lie within the wedge.
            const Vec2 mid = lo < corner && corner < hi ? place(SquareBoundary(corner)) : p1;
            const Vec2 p[4] = {c, p0, mid, p1};
            AddQuad(quads, p, map, color);
        }
    }
}

}  // namespace tess
