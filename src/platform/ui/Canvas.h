#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Vec2.h"

namespace tess {

class Engine;
class GameObject;

// The root of a UI tree. Its children are laid out in reference pixels (portrait 1080 x 1920, origin
// at the centre in local space); the canvas object is scaled so that the reference height is the main
// camera's 10 world units. Canvases draw by sortingOrder, then in the order of their roots.
class Canvas : public Component {
public:
    Canvas() : Component(KindCanvas) {}
    static constexpr float ReferenceWidth = 1080.0f;
    static constexpr float ReferenceHeight = 1920.0f;
    static constexpr float WorldHeight = 10.0f;
    static constexpr float PixelsPerUnit = ReferenceHeight / WorldHeight;  // reference pixels per world unit

    int sortingOrder = 0;

    // Makes a canvas root object with its RectTransform set up.
    static Canvas* Create(Engine& engine, const char* name, int sortingOrder = 0);

    // The shown top-level canvases (no canvas above them) in drawing order: by sortingOrder, then by
    // root order (Engine::RootsInDrawOrder), then hierarchy order. Raycasts walk it backwards.
    static std::vector<Canvas*> InDrawOrder(const Engine& engine);
    // The same into caller-owned buffers (the renderer and the event system reuse theirs every frame).
    static void InDrawOrder(const Engine& engine, std::vector<Canvas*>& out, std::vector<GameObject*>& roots);

    // Reference pixels (origin bottom left, y up) to world units and back.
    static Vec2 ReferenceToWorld(Vec2 reference);
    static Vec2 WorldToReference(Vec2 world);
};

template <>
inline constexpr unsigned KindOf<Canvas> = Component::KindCanvas;

}  // namespace tess
