#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/EngineStage.h"
#include "platform/render/RenderBackend.h"
#include "platform/ui/Screen.h"

namespace tess {

class Canvas;
class Engine;
class GameObject;
class Graphic;

// Draws the canvases at the end of every frame (register with engine.AddStage). Canvases go by
// sortingOrder (ties in root order), each tree depth first with children in order; hidden objects and
// disabled graphics are skipped. Vertices go through the object's world transform to reference pixels
// and through the letterbox to the screen; colours take the display alpha and the group faders' alpha.
// Consecutive graphics with the same texture become one draw call. Buffers are kept between frames.
class CanvasRenderer : public EngineStage {
public:
    struct FrameStats {
        int drawCalls = 0;
        int vertices = 0;
        int graphics = 0;
        int passes = 0;  // more than 1 when a glyph atlas changed while the frame was built
    };

    explicit CanvasRenderer(RenderBackend& backend);

    // Fills the bars and the frame before anything is drawn (LOOK's navy by default).
    Color background = Color::Hex(0x141a33);

    void Render(Engine& engine) override;

    RenderBackend& Backend() const { return backend_; }
    const Screen& GetScreen() const { return screen_; }
    const FrameStats& LastFrame() const { return stats_; }

private:
    // Rows x and y of an affine 3D transform (the camera looks down z; z only feeds x and y through
    // rotations), plus the z row so chains of rotations compose exactly.
    struct Affine {
        float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        Affine operator*(const Affine& o) const;
    };
    struct Batch {
        const Texture* texture;
        int firstVertex, vertexCount, firstIndex, indexCount;
    };

    static Affine Local(const GameObject& object);
    void BuildFrame();
    void Walk(GameObject* object, const Affine& parent, float groupAlpha);
    void Emit(Graphic& graphic, const Affine& world, float alpha);

    RenderBackend& backend_;
    Screen screen_;
    FrameStats stats_;
    std::vector<Canvas*> canvases_;
    std::vector<GameObject*> roots_;
    std::vector<Vertex2D> vertices_;
    std::vector<int> indices_;
    std::vector<Batch> batches_;
    // World to screen pixels (top left origin), refreshed each frame from the letterbox.
    float toScreenK_ = 1, toScreenX_ = 0, toScreenY_ = 0;
    int graphicsDrawn_ = 0;
};

}  // namespace tess
