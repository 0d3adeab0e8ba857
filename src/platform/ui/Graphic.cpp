#include "platform/ui/Graphic.h"
#include "platform/core/FadeService.h"

#include <algorithm>

#include <array>
#include <new>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace tess {

namespace {

// Vertex lists given back by graphics that went away, kept with their room for the next ones to fill:
// floating labels come and go in play, and one with its outline holds a few hundred vertices. Used on
// the main thread only, where graphics are built and destroyed. Never destroyed itself: graphics may
// go during static destruction. Sanitized builds keep none, so that a list read after its graphic
// went is still reported.
struct SpareVertexLists {
    static constexpr size_t Count = 16;
    static constexpr size_t MinVertices = 64;  // shorter lists are not worth keeping
    std::array<std::vector<UIVertex>, Count> lists;
    size_t size = 0;
    // Short lists (a tile's or an icon's few quads), from graphics of any kind: a piece's tiles come
    // and go with every piece, and each would otherwise take its list from the heap when first drawn.
    static constexpr size_t ShortCount = 256;
    std::array<std::vector<UIVertex>, ShortCount> shortLists;
    size_t shortSize = 0;
    // Lists kept for texts have at least this room (see ReserveSpareVertexLists): a label with an
    // outline that took a smaller one would grow it in its first frame.
    size_t longRoom = MinVertices;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepSpareVertexLists = false;
#else
constexpr bool KeepSpareVertexLists = true;
#endif

SpareVertexLists& Spares() {
    alignas(SpareVertexLists) static unsigned char storage[sizeof(SpareVertexLists)];
    static SpareVertexLists* spares = new (storage) SpareVertexLists;
    return *spares;
}

}  // namespace

Graphic::~Graphic() {
    if (!KeepSpareVertexLists || vertices_.capacity() == 0) return;
    SpareVertexLists& spares = Spares();
    vertices_.clear();
    if (vertices_.capacity() < SpareVertexLists::MinVertices) {
        if (spares.shortSize < SpareVertexLists::ShortCount)
            spares.shortLists[spares.shortSize++].swap(vertices_);
    } else if (givesBackVertices_ && spares.size < SpareVertexLists::Count &&
               vertices_.capacity() >= spares.longRoom) {
        spares.lists[spares.size++].swap(vertices_);
    }
}

void Graphic::ReserveSpareVertexLists(size_t lists, size_t vertices, size_t textLists, size_t textVertices) {
    if (!KeepSpareVertexLists) return;
    SpareVertexLists& spares = Spares();
    vertices = std::min(vertices, SpareVertexLists::MinVertices - 1);
    for (; spares.shortSize < std::min(lists, SpareVertexLists::ShortCount); ++spares.shortSize)
        spares.shortLists[spares.shortSize].reserve(vertices);
    textVertices = std::max(textVertices, SpareVertexLists::MinVertices);
    spares.longRoom = std::max(spares.longRoom, textVertices);
    for (size_t i = 0; i < spares.size; ++i) spares.lists[i].reserve(textVertices);  // kept ones too
    for (; spares.size < std::min(textLists, SpareVertexLists::Count); ++spares.size)
        spares.lists[spares.size].reserve(textVertices);
}

RectTransform* Graphic::Rect() const {
    return gameObject().GetComponent<RectTransform>();
}

void Graphic::SetDisplayAlpha(float alpha) {
    engine().Fades().Cancel(&displayAlpha_);
    displayAlpha_ = alpha;
}

void Graphic::CrossFadeAlpha(float target, float duration) {
    engine().Fades().Start(*this, &displayAlpha_, target, duration, engine().Time());
}

const std::vector<UIVertex>& Graphic::Vertices() {
    // Rebuild when something changed; colour and rectangle size are checked here so that plain field
    // writes (color = ..., sizeDelta = ...) need no explicit dirty call.
    RectTransform* rect = Rect();
    float w = -1, h = -1;
    if (rect && DependsOnRectSize()) {
        Vec2 size = rect->Size();
        w = size.x;
        h = size.y;
    }
    if (dirty_ || MeshInputsChanged() || !(builtColor_ == color) || w != builtWidth_ || h != builtHeight_) {
        if (KeepSpareVertexLists && vertices_.capacity() == 0) {
            SpareVertexLists& spares = Spares();
            if (ReusesVertexLists()) {
                givesBackVertices_ = true;
                if (spares.size > 0) vertices_.swap(spares.lists[--spares.size]);
            } else if (spares.shortSize > 0) {
                vertices_.swap(spares.shortLists[--spares.shortSize]);
            }
        }
        vertices_.clear();
        PopulateMesh(vertices_);
        // Effects in the order they were added, looked up without making a list.
        for (const auto& component : gameObject().Components())
            if (auto* effect = GameObject::As<MeshEffect>(component.get()); effect && effect->Enabled())
                effect->ModifyMesh(vertices_);
        builtColor_ = color;
        builtWidth_ = w;
        builtHeight_ = h;
        dirty_ = false;
    }
    return vertices_;
}

std::vector<UIVertex> Graphic::ToTriangleStream(const std::vector<UIVertex>& quads) {
    std::vector<UIVertex> out;
    out.reserve(quads.size() / 4 * 6);
    for (size_t q = 0; q + 3 < quads.size(); q += 4) {
        for (size_t k : {0, 1, 2, 2, 3, 0}) out.push_back(quads[q + k]);
    }
    return out;
}

}  // namespace tess
