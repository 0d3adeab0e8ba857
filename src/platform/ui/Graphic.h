#pragma once

#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Color.h"
#include "platform/render/Texture.h"
#include "platform/ui/UIVertex.h"

namespace tess {

class RectTransform;

// Rewrites the vertices of a graphic on the same object before they are drawn (gradients, letter
// spacing...). Vertices come as quads: 4 per quad, in the order upper left, upper right, lower right,
// lower left (the order text generators emit glyph corners in, which the gradient effects rely on).
class MeshEffect : public Behaviour {
public:
    virtual void ModifyMesh(std::vector<UIVertex>& quads) = 0;
};

// Base of everything drawn on a canvas: a colour, a display alpha (a multiplier on the colour's alpha,
// faded by the engine), and whether it catches the pointer. A graphic builds its quads in its rectangle's
// space; mesh effects on the same object may rewrite them. Drawn only while active and enabled.
class Graphic : public Behaviour {
public:
    // Reads and writes as a bool; a write also keeps the object tree's count of raycast targets.
    class RaycastFlag {
    public:
        explicit RaycastFlag(Graphic& graphic) : graphic_(graphic) {
            graphic_.SetCountsAsRaycastTarget(true);
        }
        RaycastFlag(const RaycastFlag&) = delete;
        RaycastFlag& operator=(const RaycastFlag& other) { return *this = static_cast<bool>(other); }
        RaycastFlag& operator=(bool on) {
            graphic_.SetCountsAsRaycastTarget(on);
            return *this;
        }
        operator bool() const {
            return graphic_.CountsAsRaycastTarget();
        }  // NOLINT: reads as the bool it was

    private:
        Graphic& graphic_;
    };

    Color color = Color::White();
    RaycastFlag raycastTarget{*this};

    Graphic() : Behaviour(KindGraphic) {}
    ~Graphic() override;

    float DisplayAlpha() const { return displayAlpha_; }
    void SetDisplayAlpha(float alpha);
    // Moves the display alpha to target over duration seconds (at once for 0); replaces a running fade.
    void CrossFadeAlpha(float target, float duration);

    // The quads to draw (4 vertices each), after mesh effects. Cached until the graphic changes.
    const std::vector<UIVertex>& Vertices();
    // Keeps up to `lists` spare vertex lists with room for `vertices` each (short ones: a tile's or an
    // icon's quads), and `textLists` with room for `textVertices` (a label with its outline), for
    // graphics made later to take: the first pieces and labels of a screen, made in some frame of
    // play, then build their meshes without growing a list there.
    // Gives a graphic that has no vertex list yet one with room for `vertices` (a text that will
    // grow in play), so it neither grows there nor takes a spare list meant for graphics made later.
    void ReserveVertices(size_t vertices) {
        if (vertices_.capacity() == 0) vertices_.reserve(vertices);
    }
    static void ReserveSpareVertexLists(size_t lists, size_t vertices, size_t textLists, size_t textVertices);
    // The same quads as a triangle stream (6 vertices per quad: 0 1 2, 2 3 0).
    static std::vector<UIVertex> ToTriangleStream(const std::vector<UIVertex>& quads);
    virtual const std::shared_ptr<Texture>& MainTexture() const { return Texture::White(); }

    // Call after changing anything that alters the vertices (colour, size, text...).
    void SetVerticesDirty() { dirty_ = true; }
    // Screen pixels per reference pixel where the graphic was last drawn (1 until then). Set by the
    // canvas renderer; texts render their glyphs at this scale so they stay sharp in small windows.
    void SetScreenScale(float scale) { screenScale_ = scale; }
    float ScreenScale() const { return screenScale_; }
    RectTransform* Rect() const;

protected:
    // Appends quads in rectangle space (reference pixels).
    virtual void PopulateMesh(std::vector<UIVertex>& quads) = 0;
    // Graphics whose vertices depend on their rectangle rebuild when its size changes.
    virtual bool DependsOnRectSize() const { return true; }
    // Checked before the cached vertices are used: graphics with plain fields (sprite, fill amount,
    // text...) compare them with what they last built from, so writing a field needs no dirty call.
    virtual bool MeshInputsChanged() { return false; }
    // Graphics made and destroyed during play with long vertex lists (texts) start from a list given
    // back by one that went, instead of growing their own.
    virtual bool ReusesVertexLists() const { return false; }

private:
    std::vector<UIVertex> vertices_;
    Color builtColor_{-1, -1, -1, -1};
    float builtWidth_ = -1, builtHeight_ = -1;
    bool dirty_ = true;
    float displayAlpha_ = 1.0f;
    float screenScale_ = 1.0f;
    bool givesBackVertices_ = false;  // took part in the spare lists: gives its list back when destroyed
};

template <>
inline constexpr unsigned KindOf<Graphic> = Component::KindGraphic;

}  // namespace tess
