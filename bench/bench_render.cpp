// One full 1080 x 1920 frame of 100 images and 20 texts through the canvas renderer on the software
// off-screen backend, beside two baselines on the same kind of renderer with nothing but SDL calls: the
// very same canvas draw calls (same vertices, same textures, glyph atlas included) handed to SDL as
// they stand, and the SDL calls the backend itself made for the frame (its floor). The last figure is
// the renderer's own work without rasterising (walk, transforms, batching).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "HeapCount.h"
#include "platform/core/Engine.h"
#include "platform/render/BareSdlReplay.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/RecordingRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"

namespace tess {
namespace {

// Accepts the frame and draws nothing: what is left is the renderer's own cost.
class DiscardingBackend : public RenderBackend {
public:
    int Width() const override { return 1080; }
    int Height() const override { return 1920; }
    void BeginFrame(Color) override {}
    void Draw(const Texture&, const Vertex2D*, int, const int*, int) override {}
    void EndFrame() override {}
    void SetClipRect(int, int, int, int) override {}
    void ResetClipRect() override {}
    bool ReadPixels(std::vector<uint8_t>&) override { return false; }
    bool WritePng(const std::string&) override { return false; }
};

std::shared_ptr<Texture> Checker(int size, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint8_t k = ((x / 8 + y / 8) % 2) ? 255 : 200;
            px.insert(px.end(), {uint8_t(r * k / 255), uint8_t(g * k / 255), uint8_t(b * k / 255), 255});
        }
    return Texture::Create(size, size, px);
}

// Ten rows of ten tiles with two labels each (a score and a caption), like the board and its texts:
// a background, 99 tiles of one sprite, and 20 texts between them, so batches break at each text.
struct Scene {
    Engine engine;
    std::shared_ptr<Sprite> tile = Sprite::Create(Checker(64, 86, 180, 233));
    std::shared_ptr<Sprite> back = Sprite::Create(Checker(16, 38, 48, 92));

    Scene() {
        Canvas* canvas = Canvas::Create(engine, "Canvas");
        GameObject* root = &canvas->gameObject();
        auto place = [&](Vec2 centre, Vec2 size) {
            GameObject* go = engine.CreateObject("g", root);
            go->AddComponent<RectTransform>()->Place({0, 0}, size, centre, {0.5f, 0.5f});
            return go;
        };
        place({540, 960}, {1080, 1920})->AddComponent<Image>()->sprite = back;
        for (int row = 0; row < 10; ++row) {
            for (int col = 0; col < 10; ++col) {
                if (row == 0 && col == 0) continue;  // the background is the hundredth image
                Image* image =
                    place({60.0f + col * 106, 200.0f + row * 170}, {96, 96})->AddComponent<Image>();
                image->sprite = tile;
                if (col % 3 == 0) {
                    image->type = Image::Type::Filled;
                    image->fillAmount = 0.3f + 0.07f * float(col);
                }
            }
            Text* score = place({270, 270.0f + row * 170}, {500, 60})->AddComponent<Text>();
            score->text = NumberFormat::N0(1234567LL * (row + 1));
            score->fontSize = 48;
            Text* caption = place({810, 270.0f + row * 170}, {500, 60})->AddComponent<Text>();
            caption->text = "<b>Row</b> " + std::to_string(row + 1) + " <color=#F0E442>combo</color>";
            caption->fontSize = 40;
            caption->alignment = TextAnchor::MiddleRight;
        }
    }
};

void WarmUp(CanvasRenderer& renderer, Engine& engine) {
    for (int i = 0; i < 3; ++i) renderer.Render(engine);
}

void Report(benchmark::State& state, const CanvasRenderer& renderer, const bench::HeapCalls& before,
            int64_t renders) {
    state.counters["draw_calls"] = renderer.LastFrame().drawCalls;
    state.counters["vertices"] = renderer.LastFrame().vertices;
    bench::ReportHeapCalls(state, before);
    if (Font::RenderCount() != renders) state.SkipWithError("glyphs were rendered during the timed frames");
}

void BM_CanvasRendererOffscreenFrame(benchmark::State& state) {
    Scene scene;
    OffscreenRenderer backend(1080, 1920);
    CanvasRenderer renderer(backend);
    WarmUp(renderer, scene.engine);
    const int64_t renders = Font::RenderCount();
    const bench::HeapCalls before = bench::HeapCallsSoFar();
    for (auto _ : state) renderer.Render(scene.engine);
    Report(state, renderer, before, renders);
}
BENCHMARK(BM_CanvasRendererOffscreenFrame)->Unit(benchmark::kMillisecond);

void BM_BareSdlReplayFrame(benchmark::State& state) {
    Scene scene;
    RecordingRenderer recorder(1080, 1920);
    CanvasRenderer renderer(recorder);
    WarmUp(renderer, scene.engine);
    BareSdlReplay replay(1080, 1920, recorder.Calls(), renderer.background);
    if (!replay.Ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    for (auto _ : state) replay.DrawFrame();
    state.counters["draw_calls"] = double(recorder.Calls().size());
}
BENCHMARK(BM_BareSdlReplayFrame)->Unit(benchmark::kMillisecond);

// The floor of the off-screen frame: the SDL calls its backend made (stretched copies drawn 1:1,
// blending only where it blends), replayed with nothing but SDL on copies of the same textures.
void BM_BareSdlReplayFrame_BackendCalls(benchmark::State& state) {
    Scene scene;
    OffscreenRenderer backend(1080, 1920);
    SdlRenderBackend::CallLog log;
    backend.LogSdlCalls(&log);
    CanvasRenderer renderer(backend);
    WarmUp(renderer, scene.engine);
    backend.LogSdlCalls(nullptr);
    BareSdlReplay replay(1080, 1920, log, renderer.background);
    if (!replay.Ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    for (auto _ : state) replay.DrawFrame();
    state.counters["sdl_calls"] = double(log.calls.size());
}
BENCHMARK(BM_BareSdlReplayFrame_BackendCalls)->Unit(benchmark::kMillisecond);

void BM_CanvasRendererWithoutRaster(benchmark::State& state) {
    Scene scene;
    DiscardingBackend backend;
    CanvasRenderer renderer(backend);
    WarmUp(renderer, scene.engine);
    const int64_t renders = Font::RenderCount();
    const bench::HeapCalls before = bench::HeapCallsSoFar();
    for (auto _ : state) renderer.Render(scene.engine);
    Report(state, renderer, before, renders);
}
BENCHMARK(BM_CanvasRendererWithoutRaster)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tess
