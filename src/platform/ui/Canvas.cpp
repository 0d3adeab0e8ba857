/*
 * Builds canvas root objects, lists the shown ones in drawing order and maps reference pixels to
 * world units around a fixed origin. The list comes from walking the roots depth first and then
 * sorting by sortingOrder.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

namespace tess {

Canvas* Canvas::Create(Engine& engine, const char* name, int sortingOrder) {
    GameObject* go = engine.CreateObject(name);
    auto* rect = go->AddComponent<RectTransform>();
    rect->sizeDelta = {ReferenceWidth, ReferenceHeight};
    // 1920 reference pixels times 1/192 gives the 10 world units of height; z keeps its scale.
    go->transform.localScale = {1.0f / PixelsPerUnit, 1.0f / PixelsPerUnit, 1.0f};
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

namespace {
void CollectCanvases(GameObject* o, std::vector<Canvas*>& out) {
    if (!o->ActiveInHierarchy() || o->IsDestroyed()) return;
    if (auto* canvas = o->GetComponent<Canvas>()) {
        out.push_back(canvas);
        // The search stops at the first canvas on a branch, so a nested canvas is not listed
        // separately.
        return;
    }
    for (GameObject* child : o->Children()) CollectCanvases(child, out);
}
}  // namespace

std::vector<Canvas*> Canvas::InDrawOrder(const Engine& engine) {
    std::vector<Canvas*> out;
    std::vector<GameObject*> roots;
    InDrawOrder(engine, out, roots);
    return out;
}

void Canvas::InDrawOrder(const Engine& engine, std::vector<Canvas*>& out, std::vector<GameObject*>& roots) {
    out.clear();
    engine.RootsInDrawOrder(roots);
    // Orders 0, 5, 0 become 0, 0, 5: the strict comparison below never swaps equals, so ties keep
    // this walk's order.
    for (GameObject* root : roots) CollectCanvases(root, out);
    // Stable insertion sort: a handful of canvases, and std::stable_sort would allocate every frame.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->sortingOrder < out[j - 1]->sortingOrder; --j) std::swap(out[j], out[j - 1]);
}

// Unlike Camera::ReferenceToWorld, this ignores the camera's position and zoom; (0, 0) gives
// (-2.8125, -5).
Vec2 Canvas::ReferenceToWorld(Vec2 reference) {
    return {(reference.x - ReferenceWidth * 0.5f) / PixelsPerUnit,
            (reference.y - ReferenceHeight * 0.5f) / PixelsPerUnit};
}

Vec2 Canvas::WorldToReference(Vec2 world) {
    return {world.x * PixelsPerUnit + ReferenceWidth * 0.5f,
            world.y * PixelsPerUnit + ReferenceHeight * 0.5f};
}

}  // namespace tess
