#include "platform/ui/Canvas.h"

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

namespace tess {

Canvas* Canvas::Create(Engine& engine, const char* name, int sortingOrder) {
    GameObject* go = engine.CreateObject(name);
    auto* rect = go->AddComponent<RectTransform>();
    rect->sizeDelta = {ReferenceWidth, ReferenceHeight};
    go->transform.localScale = {1.0f / PixelsPerUnit, 1.0f / PixelsPerUnit, 1.0f};
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

Vec2 Canvas::ReferenceToWorld(Vec2 reference) {
    return {(reference.x - ReferenceWidth * 0.5f) / PixelsPerUnit, (reference.y - ReferenceHeight * 0.5f) / PixelsPerUnit};
}

Vec2 Canvas::WorldToReference(Vec2 world) {
    return {world.x * PixelsPerUnit + ReferenceWidth * 0.5f, world.y * PixelsPerUnit + ReferenceHeight * 0.5f};
}

}  // namespace tess
