/*
 * Turns the shown canvas trees into batches of textured triangles in screen pixels and hands them
 * to the backend. Render first refreshes the world-to-screen mapping, because the vertices are
 * computed from it. It then has the trees walked from each canvas down, composing transforms and
 * group alpha on the way, and each visible graphic appends its quads to shared vertex, index and
 * batch lists. Nothing is submitted until those lists are final, since a build may be thrown away
 * and repeated.
 */
#include "platform/ui/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

namespace tess {

namespace {

// The negated test also sends NaN to 0, which a plain v <= 0 would let through to the cast. Adding
// 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return uint8_t(v * 255.0f + 0.5f);
}

}  // namespace

CanvasRenderer::CanvasRenderer(RenderBackend& backend) : backend_(backend) {
    // A busy screen's frame (a full board, a tray, labels flying) and more, taken once: the lists
    // would otherwise grow in whichever frame first draws more than any before it.
    vertices_.reserve(16384);
    // Six indices go with every four vertices, so both reservations hold 4096 quads.
    indices_.reserve(24576);
    batches_.reserve(1024);
}

CanvasRenderer::Affine CanvasRenderer::Affine::operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        // The unstored fourth row is 0 0 0 1, so the left translation is added to the last column
        // alone. Scale 2 with offset 10, applied to an offset of 3, gives 2 * 3 + 10 = 16.
        r.m[i][3] += m[i][3];
    }
    return r;
}

// Expands the quaternion into a rotation matrix and multiplies each column by one scale factor, so
// a point is scaled, then rotated, then moved. The formula needs a unit quaternion. A quarter turn
// about z (z = w = 0.7071) makes zz and wz 0.5, so the x axis lands on +y.
CanvasRenderer::Affine CanvasRenderer::Local(const GameObject& object) {
    const Transform& t = object.transform;
    const Quat& q = t.localRotation;
    const Vec3& s = t.localScale;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Affine a;
    a.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    a.m[0][1] = 2 * (xy - wz) * s.y;
    a.m[0][2] = 2 * (xz + wy) * s.z;
    a.m[1][0] = 2 * (xy + wz) * s.x;
    a.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    a.m[1][2] = 2 * (yz - wx) * s.z;
    a.m[2][0] = 2 * (xz - wy) * s.x;
    a.m[2][1] = 2 * (yz + wx) * s.y;
    a.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    a.m[0][3] = t.localPosition.x;
    a.m[1][3] = t.localPosition.y;
    a.m[2][3] = t.localPosition.z;
    return a;
}

void CanvasRenderer::Render(Engine& engine) {
    screen_.SetSize(backend_.Width(), backend_.Height());
    // The screen size is already updated here, so GetScreen stays current even when nothing is
    // drawn.
    if (!backend_.Draws()) {
        stats_ = {};
        return;
    }
    const float k = screen_.Scale() * Canvas::PixelsPerUnit;
    const tess::Rect box = screen_.Letterbox();
    toScreenK_ = k;
    toScreenX_ = box.x + screen_.Scale() * Canvas::ReferenceWidth * 0.5f;
    // The letterbox is measured from the bottom, the backend's y from the top. With scale 0.5, a
    // box at y = 0 and a height of 960, the world origin lands at 960 - 480 = 480.
    toScreenY_ = float(screen_.Height()) - (box.y + screen_.Scale() * Canvas::ReferenceHeight * 0.5f);

    Canvas::InDrawOrder(engine, canvases_, roots_);

    // A text that adds glyphs can grow its atlas, which moves the texture coordinates of texts built
    // earlier in the same frame; build again then (they only look their glyphs up the second time).
    int passes = 0;
    while (true) {
        ++passes;
        const uint64_t atlasChanges = GlyphAtlas::ChangeCount();
        BuildFrame();
        // The third pass ends the loop even if the atlas changed again, which bounds the work per
        // frame.
        if (GlyphAtlas::ChangeCount() == atlasChanges || passes == 3) break;
    }

    backend_.BeginFrame(background);
    // Edges are rounded rather than the width: x = 0.4 with width 10.2 gives edges 0 and 11, where
    // a rounded width would be 10.
    const int x0 = int(std::lround(box.x)), x1 = int(std::lround(box.x + box.width));
    const int y0 = int(std::lround(float(screen_.Height()) - box.y - box.height));
    const int y1 = int(std::lround(float(screen_.Height()) - box.y));
    backend_.SetClipRect(x0, y0, x1 - x0, y1 - y0);
    for (const Batch& b : batches_)
        backend_.Draw(*b.texture, vertices_.data() + b.firstVertex, b.vertexCount,
                      indices_.data() + b.firstIndex, b.indexCount);
    backend_.EndFrame();
    stats_ = {int(batches_.size()), int(vertices_.size()), graphicsDrawn_, passes};
}

void CanvasRenderer::BuildFrame() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    graphicsDrawn_ = 0;
    for (Canvas* canvas : canvases_) {
        Affine parent;
        // A canvas below other objects sits in their space; compose that chain once per canvas.
        std::vector<const GameObject*> chain;
        for (const GameObject* p = canvas->gameObject().Parent(); p; p = p->Parent()) chain.push_back(p);
        // The chain was gathered from the nearest parent up, so it is read backwards to apply the
        // root first.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) parent = parent * Local(**it);
        Walk(&canvas->gameObject(), parent, 1.0f);
    }
}

// Emits an object before its children, so they draw over it. The component loop finishes first, so
// a group listed after the graphic still fades it. groupAlpha is a copy, so siblings are
// unaffected: a 0.5 group inside another 0.5 gives 0.25, or 0.5 if it ignores its parents.
void CanvasRenderer::Walk(GameObject* object, const Affine& parent, float groupAlpha) {
    if (!object->ActiveSelf()) return;
    const Affine world = parent * Local(*object);
    Graphic* graphic = nullptr;
    for (const auto& c : object->Components()) {
        Component* comp = c.get();
        const unsigned kind = comp->Kind();
        if (kind == Component::KindGroup) {
            auto* group = static_cast<CanvasGroup*>(comp);
            groupAlpha = group->ignoreParentGroups ? group->alpha : groupAlpha * group->alpha;
        } else if (!graphic && kind == Component::KindGraphic) {
            graphic = static_cast<Graphic*>(comp);
        }
    }
    if (graphic && graphic->Enabled()) Emit(*graphic, world, groupAlpha);
    for (GameObject* child : object->Children()) Walk(child, world, groupAlpha);
}

void CanvasRenderer::Emit(Graphic& graphic, const Affine& world, float alpha) {
    graphic.SetScreenScale(screen_.Scale());
    const std::vector<UIVertex>& quads = graphic.Vertices();
    const float a = graphic.DisplayAlpha() * alpha;
    // Leaving before a batch is opened keeps an invisible graphic from splitting its neighbours'
    // batch.
    if (quads.size() < 4 || !(a > 0)) return;
    const Texture* texture = graphic.MainTexture().get();
    ++graphicsDrawn_;

    // World to screen pixels with y flipped for the backend's top-left origin.
    const float k = toScreenK_;
    const float ax = k * world.m[0][0], bx = k * world.m[0][1], cx = k * world.m[0][2];
    const float dx = k * world.m[0][3] + toScreenX_;
    const float ay = -k * world.m[1][0], by = -k * world.m[1][1], cy = -k * world.m[1][2];
    const float dy = -k * world.m[1][3] + toScreenY_;

    // Comparing with the last batch alone preserves drawing order: textures A, B, A make three
    // batches.
    const bool newBatch = batches_.empty() || batches_.back().texture != texture;
    if (newBatch) batches_.push_back({texture, int(vertices_.size()), 0, int(indices_.size()), 0});
    Batch& batch = batches_.back();
    for (size_t q = 0; q + 3 < quads.size(); q += 4) {
        Vertex2D v[4];
        for (int i = 0; i < 4; ++i) {
            const UIVertex& u = quads[q + size_t(i)];
            v[i].x = ax * u.position.x + bx * u.position.y + cx * u.position.z + dx;
            v[i].y = ay * u.position.x + by * u.position.y + cy * u.position.z + dy;
            v[i].r = ToByte(u.color.r);
            v[i].g = ToByte(u.color.g);
            v[i].b = ToByte(u.color.b);
            v[i].a = ToByte(u.color.a * a);
            v[i].u = u.uv.x;
            v[i].v = u.uv.y;
        }
        // Quads without area (markup, spaces, an empty fill) and fully transparent ones draw nothing.
        const float area1 = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
        const float area2 = (v[2].x - v[0].x) * (v[3].y - v[0].y) - (v[2].y - v[0].y) * (v[3].x - v[0].x);
        // Each value is twice the signed area of one triangle, so a quad of either winding stays,
        // as does one with a single collapsed triangle.
        if (area1 == 0 && area2 == 0) continue;
        if ((v[0].a | v[1].a | v[2].a | v[3].a) == 0) continue;
        // Indices count from the batch's first vertex, matching the offset pointer passed to Draw.
        // With 8 vertices already in the batch, the quad gets 8, 9, 10, 10, 11, 8.
        const int base = int(vertices_.size()) - batch.firstVertex;
        vertices_.insert(vertices_.end(), v, v + 4);
        for (int i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
        batch.vertexCount += 4;
        batch.indexCount += 6;
    }
    // If every quad was dropped, the new batch goes too, so the next graphic can still join the
    // one before it.
    if (newBatch && batch.vertexCount == 0) batches_.pop_back();
}

}  // namespace tess
