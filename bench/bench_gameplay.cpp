// The real GamePlay scene (board, tray, controls, score, countdown, background), built by the game
// itself, one frame at a time on the none backend: idle, a piece held still over the board, a piece
// moving every frame, and the frames that follow a drop that clears a line. Each reports frame_pct
// (percent of a 16.7 ms frame, a plain number) and heap calls per frame, counted at malloc (SDL's own
// calls apart as sdl_heap_calls). Then the software 1080 x 1920 frame of that screen with a full board,
// beside bare SDL replaying the SDL calls it made (its floor), its canvas calls unprepared, and the
// calls the game made for that screen before its atlas and stretched copies.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "HeapCount.h"
#include "app/Game.h"
#include "app/RunLoop.h"
#include "board/Board.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "board/ItemViewManager.h"
#include "board/SpotView.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/io/ImageDecoder.h"
#include "platform/io/PreferencesStore.h"
#include "platform/render/BareSdlReplay.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/PngFile.h"
#include "platform/render/RecordingRenderer.h"
#include "platform/ui/CanvasRenderer.h"
#include "support/TempFolder.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

test::TempFolder& Folder() {
    static test::TempFolder folder;
    return folder;
}

// A development-mode match past the tutorial and the board's intro, with a full tray.
std::unique_ptr<Game> StartMatch(uint64_t seed = 3) {
    Log::SetVerbose(false);
    Data::ResetProcessState();
    GameParam::ResetProcessState();
    Options o;
    o.headless = o.dev = true;
    o.seed = seed;
    o.dataDir = (Folder() / ("data" + std::to_string(seed))).string();
    auto game = std::make_unique<Game>(o);
    PreferencesStore::Current().SetInt("ShouldShowTutorialOnStart", 0);
    game->GetEngine().LoadSceneNow(2);
    game->StepFrames(150);
    return game;
}

Vec2 TrayPiece(Game& game, int index = 0) {
    auto tray = game.State()["tray"];
    return {tray[index]["x"].get<float>(), tray[index]["y"].get<float>()};
}

// Picks the piece up and carries it over the board.
void HoldOverBoard(Game& game, Vec2 origin) {
    game.PushPointer(InputAction::Down, origin);
    game.StepOnce();
    game.PushPointer(InputAction::Move, origin + Vec2(0, 40));
    game.StepFrames(2);
    game.PushPointer(InputAction::Move, origin + Vec2(0, 500));
    game.StepFrames(10);
}

template <class Step>
void TimeFrames(benchmark::State& state, Game& game, Step&& step) {
    for (int i = 0; i < 30; ++i) step();  // settle: routines started by the set-up run out
    const bench::HeapCalls before = bench::HeapCallsSoFar();
    const auto start = Clock::now();
    for (auto _ : state) step();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    bench::ReportHeapCalls(state, before);
    bench::ReportFrameShare(state, seconds);
    state.counters["frame"] = double(game.GetEngine().FrameCount());
}

void BM_GamePlay_Idle(benchmark::State& state) {
    auto game = StartMatch();
    TimeFrames(state, *game, [&] { game->StepOnce(); });
}
BENCHMARK(BM_GamePlay_Idle);

void BM_GamePlay_HeldStill(benchmark::State& state) {
    auto game = StartMatch();
    HoldOverBoard(*game, TrayPiece(*game));
    TimeFrames(state, *game, [&] { game->StepOnce(); });
    if (!game->State()["tray"][0]["dragged"].get<bool>()) state.SkipWithError("the piece was not held");
}
BENCHMARK(BM_GamePlay_HeldStill);

void BM_GamePlay_Moving(benchmark::State& state) {
    auto game = StartMatch();
    const Vec2 origin = TrayPiece(*game);
    HoldOverBoard(*game, origin);
    int step = 0;
    TimeFrames(state, *game, [&] {
        // Back and forth over the board, a few cells each way.
        const float t = float(step++ % 40) / 40.0f;
        game->PushPointer(InputAction::Move, {300.0f + 480.0f * t, 900.0f + 300.0f * t});
        game->StepOnce();
    });
    if (!game->State()["tray"][0]["dragged"].get<bool>()) state.SkipWithError("the piece was not held");
}
BENCHMARK(BM_GamePlay_Moving);

// The autoplayed match (seed 7) the replay benchmarks share, and the frame of its first line clear.
struct Recorded {
    fs::path log;
    int64_t clearFrame = -1;
};

const Recorded& RecordedMatch() {
    static Recorded recorded = [] {
        Recorded r;
        Log::SetVerbose(false);
        Data::ResetProcessState();
        GameParam::ResetProcessState();
        r.log = Folder() / "match.jsonl";
        {
            Options o;
            o.headless = o.autoplay = o.dev = true;
            o.seed = 7;
            o.dataDir = (Folder() / "record").string();
            o.record = r.log.string();
            Game game(o);
            RunLoop::Run(game);
        }
        Trace::ResetProcessState();
        Trace::Capture(true);
        {
            Data::ResetProcessState();
            GameParam::ResetProcessState();
            Options o;
            o.headless = true;
            o.replay = r.log.string();
            Game game(o);
            RunLoop::Run(game);
        }
        for (const std::string& line : Trace::Captured()) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("type", "") == "placement" && j.value("linesCleared", 0) > 0) {
                r.clearFrame = j["frame"].get<int64_t>();
                break;
            }
        }
        Trace::Capture(false);
        Trace::ResetProcessState();
        return r;
    }();
    return recorded;
}

// The frame of a drop that clears a line and the 60 after it (tiles fly in, the line is collected, the
// labels float up, the tray refills), replayed from the recorded match.
void BM_GamePlay_LineClear(benchmark::State& state) {
    const Recorded& rec = RecordedMatch();
    if (rec.clearFrame < 0) {
        state.SkipWithError("the recorded match clears no line");
        return;
    }
    constexpr int Frames = 61;
    double seconds = 0;
    bench::HeapCalls calls;
    for (auto _ : state) {
        state.PauseTiming();
        Data::ResetProcessState();
        GameParam::ResetProcessState();
        Options o;
        o.headless = true;
        o.replay = rec.log.string();
        auto game = std::make_unique<Game>(o);
        game->GetEngine().LoadSceneNow(0);
        game->StepFrames(rec.clearFrame - 1);
        state.ResumeTiming();
        const bench::HeapCalls before = bench::HeapCallsSoFar();
        const auto start = Clock::now();
        game->StepFrames(Frames);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        const bench::HeapCalls d = bench::HeapCallsSoFar() - before;
        calls.all += d.all;
        calls.sdl += d.sdl;
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    bench::ReportCountedHeapCalls(state, calls, Frames);
    bench::ReportFrameShare(state, seconds, Frames);
    state.counters["clear_frame"] = double(rec.clearFrame);
}
BENCHMARK(BM_GamePlay_LineClear)->Iterations(5)->Unit(benchmark::kMillisecond);

// The real default, drawn: a two-minute local tournament match (not --dev) played by the game's bot
// and recorded by the game binary itself, then replayed here frame by frame, every frame drawn through
// the canvas to SDL's software renderer at a phone window's size (540 x 960: the window's default)
// by the same backend a window uses. Times step + draw of every GamePlay frame (the board's intro,
// drags, placements, line clears, labels, the clock's messages), and counts their heap calls: in all
// and after the scene's first second (the steady frames). Beside it the floor: the same renderer
// clearing and presenting an empty frame of that size.
const fs::path& TournamentLog() {
    static const fs::path log = [] {
        const fs::path file = Folder() / "tournament.jsonl";
        const std::string command =
            std::string("'") + TESS_BINARY + "' --headless --autoplay --seed 7 --data-dir '" +
            (Folder() / "tournament-record").string() + "' --record '" + file.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? file : fs::path();
    }();
    return log;
}

constexpr int DrawnWidth = 540, DrawnHeight = 960;
constexpr int64_t WarmGamePlayFrames = 60;

void BM_TournamentMatch_DrawnInSoftware(benchmark::State& state) {
    if (TournamentLog().empty()) {
        state.SkipWithError("the game binary could not record a tournament match");
        return;
    }
    double seconds = 0, steadySeconds = 0;
    int64_t frames = 0, steadyFrames = 0;
    bench::HeapCalls calls, steadyCalls;
    std::vector<double> frameMs;
    for (auto _ : state) {
        state.PauseTiming();
        Log::SetVerbose(false);
        Data::ResetProcessState();
        GameParam::ResetProcessState();
        Options o;
        o.headless = true;
        o.replay = TournamentLog().string();
        o.dataDir = (Folder() / "tournament-replay").string();
        std::filesystem::remove_all(*o.dataDir);
        auto game = std::make_unique<Game>(o);
        ImageDecoder::SetDeferDecoding(false);  // drawn, as in a window: pictures decoded as they load
        // The window's letterboxing at this size (half the reference both ways), as a window installs it:
        // texts are laid out and their glyphs prepared at the scale they are drawn at.
        game->CurrentInput().SetScreenMapping(
            {[](Vec2 s) { return Vec2(s.x * 2, s.y * 2); }, [](Vec2 r) { return Vec2(r.x / 2, r.y / 2); }});
        game->GetEngine().LoadSceneNow(0);
        OffscreenRenderer backend(DrawnWidth, DrawnHeight);
        if (!backend.Ok()) {
            state.SkipWithError("no software renderer");
            return;
        }
        CanvasRenderer canvas(backend);
        int64_t firstGamePlay = -1;
        state.ResumeTiming();
        while (!game->Finished()) {
            Engine& engine = game->GetEngine();
            const bool inGamePlay = engine.ActiveSceneName() == "GamePlay";
            const bench::HeapCalls before = bench::HeapCallsSoFar();
            const auto start = Clock::now();
            game->StepOnce();
            canvas.Render(engine);
            const double s = std::chrono::duration<double>(Clock::now() - start).count();
            const bench::HeapCalls d = bench::HeapCallsSoFar() - before;
            if (!inGamePlay || engine.ActiveSceneName() != "GamePlay") continue;  // GamePlay's own frames
            if (firstGamePlay < 0) firstGamePlay = engine.FrameCount();
            seconds += s;
            ++frames;
            calls.all += d.all;
            calls.sdl += d.sdl;
            frameMs.push_back(s * 1000);
            if (engine.FrameCount() - firstGamePlay >= WarmGamePlayFrames) {
                steadySeconds += s;
                ++steadyFrames;
                steadyCalls.all += d.all;
                steadyCalls.sdl += d.sdl;
            }
        }
        state.PauseTiming();
        state.counters["final_score"] = game->State().value("score", -1);
        game.reset();
        state.ResumeTiming();
    }
    if (frames == 0) {
        state.SkipWithError("the replay drew no GamePlay frame");
        return;
    }
    std::sort(frameMs.begin(), frameMs.end());
    const double perIteration = double(frames) / double(state.iterations());
    bench::ReportCountedHeapCalls(state, calls, perIteration);
    bench::ReportFrameShare(state, seconds, perIteration);
    state.counters["gameplay_frames"] = perIteration;
    state.counters["frame_ms_p50"] = frameMs[frameMs.size() / 2];
    state.counters["frame_ms_p95"] = frameMs[frameMs.size() * 95 / 100];
    state.counters["frame_ms_max"] = frameMs.back();
    if (steadyFrames > 0) {
        state.counters["steady_heap_calls"] = double(steadyCalls.all) / double(steadyFrames);
        state.counters["steady_frames_pct"] = 100.0 * steadySeconds / double(steadyFrames) * 60.0;
    }
}
BENCHMARK(BM_TournamentMatch_DrawnInSoftware)->Iterations(2)->Unit(benchmark::kMillisecond);

// The floor for those frames: SDL's software renderer at the same size clearing the frame to the
// game's background and presenting it, nothing drawn.
void BM_BareSdl_ClearAndPresent(benchmark::State& state) {
    OffscreenRenderer backend(DrawnWidth, DrawnHeight);
    if (!backend.Ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    const Color background{0x14 / 255.0f, 0x1a / 255.0f, 0x33 / 255.0f, 1};
    const bench::HeapCalls before = bench::HeapCallsSoFar();
    const auto start = Clock::now();
    for (auto _ : state) {
        backend.BeginFrame(background);
        backend.EndFrame();
    }
    bench::ReportHeapCalls(state, before);
    bench::ReportFrameShare(state, std::chrono::duration<double>(Clock::now() - start).count());
}
BENCHMARK(BM_BareSdl_ClearAndPresent)->Unit(benchmark::kMicrosecond);

// The GamePlay screen with every cell of the board busy (a piece's tile in each), as drawn.
std::unique_ptr<Game> FullBoard() {
    auto game = StartMatch();
    Board* board = game->GetEngine().FindObjectOfType<Board>();
    const ItemView* tile = board && board->itemViewManager && !board->itemViewManager->items.empty() &&
                                   !board->itemViewManager->items.front()->items.empty()
                               ? board->itemViewManager->items.front()->items.front()
                               : nullptr;
    if (!board || !tile) return nullptr;
    for (SpotView* spot : board->spots)
        if (!spot->isDisabled) spot->AddItem(tile);
    game->StepOnce();
    return game;
}

void BM_SoftwareFrame_FullBoard(benchmark::State& state) {
    auto game = FullBoard();
    if (!game) {
        state.SkipWithError("no board");
        return;
    }
    OffscreenRenderer backend(1080, 1920);
    if (!backend.Ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    CanvasRenderer renderer(backend);
    for (int i = 0; i < 3; ++i) renderer.Render(game->GetEngine());
    const bench::HeapCalls before = bench::HeapCallsSoFar();
    for (auto _ : state) renderer.Render(game->GetEngine());
    bench::ReportHeapCalls(state, before);
    state.counters["draw_calls"] = renderer.LastFrame().drawCalls;
    state.counters["vertices"] = renderer.LastFrame().vertices;
}
BENCHMARK(BM_SoftwareFrame_FullBoard)->Unit(benchmark::kMillisecond);

// The floor for that frame: the very SDL calls the game's software backend made for it (its stretched
// copies drawn 1:1, blending only where it blends, the same scale modes), replayed with nothing but
// SDL on copies of the same textures. The game's frame is this plus the canvas's own work.
void BM_BareSdlReplay_FullBoard(benchmark::State& state) {
    auto game = FullBoard();
    if (!game) {
        state.SkipWithError("no board");
        return;
    }
    OffscreenRenderer backend(1080, 1920);
    SdlRenderBackend::CallLog log;
    backend.LogSdlCalls(&log);
    CanvasRenderer renderer(backend);
    for (int i = 0; i < 3; ++i) renderer.Render(game->GetEngine());
    backend.LogSdlCalls(nullptr);
    BareSdlReplay replay(1080, 1920, log, renderer.background);
    if (!replay.Ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    for (auto _ : state) replay.DrawFrame();
    state.counters["canvas_draw_calls"] = renderer.LastFrame().drawCalls;
    state.counters["sdl_calls"] = double(log.calls.size());
}
BENCHMARK(BM_BareSdlReplay_FullBoard)->Unit(benchmark::kMillisecond);

// Today's canvas calls for that frame handed to SDL as they stand (each batch one SDL_RenderGeometry,
// blended, stretched per draw): what SDL alone makes of them without the backend's stretched copies.
void BM_BareSdlReplay_FullBoardUnprepared(benchmark::State& state) {
    auto game = FullBoard();
    if (!game) {
        state.SkipWithError("no board");
        return;
    }
    RecordingRenderer recorder(1080, 1920);
    CanvasRenderer renderer(recorder);
    for (int i = 0; i < 3; ++i) renderer.Render(game->GetEngine());
    BareSdlReplay replay(1080, 1920, recorder.Calls(), renderer.background);
    if (!replay.Ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    for (auto _ : state) replay.DrawFrame();
    state.counters["draw_calls"] = double(recorder.Calls().size());
}
BENCHMARK(BM_BareSdlReplay_FullBoardUnprepared)->Unit(benchmark::kMillisecond);

// The same full-board screen as the game drew it before its board atlas and stretched copies: 219 draw
// calls (the backdrop glow stretched and blended over the board, the blended gradient, cells, tiles and
// marks as textures of their own), recorded from that code into bench/data/old-fullboard (see its
// README) and replayed with bare SDL the way that backend drew them. The game's frame above is measured
// against this.
struct OldFrame {
    int width = 0, height = 0;
    Color clear;
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<RecordingRenderer::DrawCall> calls;
};

std::optional<OldFrame> LoadOldFrame(const fs::path& folder) {
    std::ifstream in(folder / "calls.bin", std::ios::binary);
    char magic[8];
    if (!in.read(magic, 8) || std::string(magic, 8) != "TSQCALLS") return std::nullopt;
    auto u32 = [&in] {
        uint32_t v = 0;
        in.read(reinterpret_cast<char*>(&v), 4);
        return v;
    };
    OldFrame f;
    f.width = int(u32());
    f.height = int(u32());
    in.read(reinterpret_cast<char*>(&f.clear), sizeof f.clear);
    const uint32_t textures = u32();
    for (uint32_t i = 0; i < textures && in; ++i) {
        const int w = int(u32()), h = int(u32());
        const bool point = u32() != 0;
        auto t = PngFile::Read((folder / ("tex-" + std::to_string(i) + ".png")).string());
        if (!t || t->Width() != w || t->Height() != h) return std::nullopt;
        t->pointFilter = point;
        f.textures.push_back(std::move(t));
    }
    const uint32_t calls = u32();
    for (uint32_t i = 0; i < calls && in; ++i) {
        RecordingRenderer::DrawCall call;
        const uint32_t texture = u32();
        if (texture >= f.textures.size()) return std::nullopt;
        call.texture = f.textures[texture].get();
        call.vertices.resize(u32());
        in.read(reinterpret_cast<char*>(call.vertices.data()),
                std::streamsize(call.vertices.size() * sizeof(Vertex2D)));
        call.indices.resize(u32());
        in.read(reinterpret_cast<char*>(call.indices.data()),
                std::streamsize(call.indices.size() * sizeof(int)));
        f.calls.push_back(std::move(call));
    }
    if (!in) return std::nullopt;
    return f;
}

void BM_BareSdlReplay_OldFullBoard(benchmark::State& state) {
    auto frame = LoadOldFrame(fs::path(TESS_BENCH_DATA) / "old-fullboard");
    if (!frame) {
        state.SkipWithError("bench/data/old-fullboard is missing or unreadable");
        return;
    }
    BareSdlReplay replay(frame->width, frame->height, frame->calls, frame->clear);
    if (!replay.Ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    for (auto _ : state) replay.DrawFrame();
    state.counters["draw_calls"] = double(frame->calls.size());
}
BENCHMARK(BM_BareSdlReplay_OldFullBoard)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess
