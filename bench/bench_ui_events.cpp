// Pointer dispatch on a screen the size of the match screen: the raycast through the canvas tree and a
// whole frame with a drag step, beside a baseline that tests the same rectangles from a flat array.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace tess {
namespace {

class Quad : public Graphic {
protected:
    void PopulateMesh(std::vector<UIVertex>& quads) override {
        tess::Rect r = Rect()->GetRect();
        for (Vec2 p : {r.Min(), Vec2{r.x, r.y + r.height}, r.Max(), Vec2{r.x + r.width, r.y}})
            quads.push_back({{p.x, p.y, 0}, color, {}});
    }
};

class Dragged : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    int steps = 0;
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override { ++steps; }
    void OnEndDrag(PointerEventData&) override {}
};

GameObject* AddQuad(Engine& e, GameObject* parent, Vec2 centre, Vec2 size) {
    GameObject* go = e.CreateObject("quad", parent);
    go->AddComponent<RectTransform>()->Place({0, 0}, size, centre, {0.5f, 0.5f});
    go->AddComponent<Quad>();
    return go;
}

// 81 board cells of three layered images each, three pieces of 19 tiles, a header and a hidden overlay.
struct MatchScreen {
    Engine engine;
    EventSystem events{engine};
    GameObject* piece = nullptr;

    MatchScreen() {
        Canvas* canvas = Canvas::Create(engine, "Canvas");
        GameObject* root = &canvas->gameObject();
        GameObject* board = AddQuad(engine, root, {540, 1100}, {1000, 1000});
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) {
                GameObject* cell = AddQuad(engine, board, {60.0f + c * 110, 60.0f + r * 110}, {100, 100});
                AddQuad(engine, cell, {50, 50}, {100, 100});
                AddQuad(engine, cell, {50, 50}, {100, 100});
            }
        for (int p = 0; p < 3; ++p) {
            GameObject* group = AddQuad(engine, root, {200.0f + p * 340, 300}, {300, 300});
            for (int t = 0; t < 19; ++t)
                AddQuad(engine, group, {30.0f + (t % 5) * 60, 30.0f + (t / 5) * 60}, {56, 56});
            if (p == 0) piece = group;
        }
        AddQuad(engine, root, {540, 1800}, {1080, 200});
        GameObject* overlay = engine.CreateObject("overlay", root);
        overlay->AddComponent<RectTransform>()->FillParent();
        overlay->AddComponent<Quad>()->SetEnabled(false);
        piece->AddComponent<Dragged>();
    }
};

void BM_Raycast(benchmark::State& state) {
    MatchScreen screen;
    Vec2 points[] = {{540, 1100}, {200, 300}, {20, 20}};  // a cell, a piece tile, nothing
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(screen.events.Raycast(points[i++ % 3]));
}
BENCHMARK(BM_Raycast);

// The bare minimum: the same number of axis-aligned rectangles tested from a flat array, last first.
void BM_RaycastBaseline(benchmark::State& state) {
    std::vector<tess::Rect> rects;
    for (int k = 0; k < 81 * 3 + 3 * 20 + 2; ++k)
        rects.push_back({float(k % 9) * 110, float(k / 9) * 60, 100, 100});
    Vec2 points[] = {{540, 1100}, {200, 300}, {20, 20}};
    size_t i = 0;
    for (auto _ : state) {
        Vec2 p = points[i++ % 3];
        const tess::Rect* hit = nullptr;
        for (auto it = rects.rbegin(); it != rects.rend(); ++it)
            if (it->Contains(p)) {
                hit = &*it;
                break;
            }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RaycastBaseline);

// One frame while a piece is dragged: the move is applied, raycast, hovered and sent as a drag step.
void BM_FrameWithDragStep(benchmark::State& state) {
    MatchScreen screen;
    Input& input = screen.events.input();
    input.PushPointer(InputAction::Down, {200, 300});
    screen.engine.Step(1.0 / 60);
    float x = 200;
    for (auto _ : state) {
        x = x > 900 ? 200 : x + 7;
        input.PushPointer(InputAction::Move, {x, 900});
        screen.engine.Step(1.0 / 60);
    }
    benchmark::DoNotOptimize(screen.piece->GetComponent<Dragged>()->steps);
}
BENCHMARK(BM_FrameWithDragStep);

}  // namespace
}  // namespace tess
