// The board's per-drag work on the 61-cell board: HandleDragItem with a 4-tile piece over a half-full board
// (fitting, fitting and completing a line, not fitting), and whole frames of a match-like scene (board,
// tray of template pieces, camera, event system, no drawing) while a piece is dragged and while idle.
// bench_gameplay measures the real GamePlay scene as the game builds it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "../tests/board/BoardKit.h"
#include "HeapCount.h"
#include "platform/core/Log.h"
#include "platform/ui/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"

namespace tess {
namespace {

// frame_pct: percent of a 60 fps frame one iteration takes (wall time of the loop), a plain number.
using bench::ReportFrameShare;

// About half of the 61 cells busy: the upper four rows and a few stray tiles below, with a hole in every
// line that this leaves complete (a board at rest has no complete line).
void FillHalf(boardkit::BoardScene& scene) {
    for (SpotView* spot : scene.board->spots)
        if (!spot->isDisabled && spot->position.y <= 3) boardkit::Fill(spot);
    for (auto [c, r] : {std::pair{2, 6}, {6, 5}, {1, 5}, {7, 4}, {5, 6}, {3, 7}})
        boardkit::Fill(scene.Spot(c, r));
    Board& board = *scene.board;
    for (int column : board.GetCompletedColumns()) board.GetColumn(column)[2]->isBusy = false;
    for (auto [d, clockwise] : board.GetCompletedDiagonals()) {
        auto line = board.GetDiagonal(d, clockwise);
        line[line.size() / 2]->isBusy = false;
    }
}

int CountBusy(const boardkit::BoardScene& scene) {
    int busy = 0;
    for (SpotView* spot : scene.board->spots) busy += spot->isBusy ? 1 : 0;
    return busy;
}

int ShapeNamed(const char* name) {
    const auto& shapes = PieceTemplate::Shapes();
    for (size_t i = 0; i < shapes.size(); ++i)
        if (std::strcmp(shapes[i].name, name) == 0) return static_cast<int>(i);
    return 0;
}

struct DragBench {
    Engine engine{7};
    boardkit::BoardScene scene;
    ItemGroupView* piece = nullptr;

    explicit DragBench(const char* shape) {
        Log::SetVerbose(false);
        scene = boardkit::BuildBoard(engine);
        FillHalf(scene);
        GameObject* go = engine.Instantiate(&PieceTemplate::Build, &scene.canvas->gameObject());
        piece = go->GetComponent<ItemGroupView>();
        const auto all = piece->items;
        piece->items.clear();
        for (int index : piece->configs[static_cast<size_t>(ShapeNamed(shape))].indexes)
            piece->items.push_back(all[static_cast<size_t>(index)]);
        go->transform.localScale = Vec3::One();
    }
    // The first landing cell where the piece fits (and, if asked, completes a line) or does not.
    bool PlaceWhere(bool fits, bool completesLine) {
        for (SpotView* spot : scene.board->spots) {
            if (spot->isDisabled) continue;
            if (scene.board->CanDropItemGroup(piece, spot) != fits) continue;
            if (fits) {
                auto dest = scene.board->GetDestinationSpots(piece, spot);
                for (SpotView* d : dest) d->isBusy = true;
                const bool line = !scene.board->GetCompletedColumns().empty() ||
                                  !scene.board->GetCompletedDiagonals().empty();
                for (SpotView* d : dest) d->isBusy = false;
                if (line != completesLine) continue;
            }
            piece->transform().SetPosition(spot->transform().Position());
            return true;
        }
        return false;
    }
};

void Drag(benchmark::State& state, bool fits) {
    DragBench bench("line4 down-right");
    if (!bench.PlaceWhere(fits, false)) {
        state.SkipWithError("no such landing cell");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) bench.scene.board->HandleDragItem(bench.piece);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["busy_cells"] = CountBusy(bench.scene);
    state.counters["tiles"] = static_cast<double>(bench.piece->items.size());
    ReportFrameShare(state, seconds);
}

void BM_HandleDragItem_Fits(benchmark::State& state) {
    Drag(state, true);
}
void BM_HandleDragItem_NoFit(benchmark::State& state) {
    Drag(state, false);
}
BENCHMARK(BM_HandleDragItem_Fits);
BENCHMARK(BM_HandleDragItem_NoFit);

// A line-completing drag: every cell of the column starts its pulse again at each step.
void BM_HandleDragItem_CompletesLine(benchmark::State& state) {
    DragBench bench("line4 down");
    for (SpotView* s : bench.scene.board->GetColumn(2)) boardkit::Fill(s);
    for (int r = 4; r <= 7; ++r) bench.scene.Spot(2, r)->isBusy = false;
    if (!bench.PlaceWhere(true, true)) {
        state.SkipWithError("no line-completing landing cell");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) bench.scene.board->HandleDragItem(bench.piece);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["busy_cells"] = CountBusy(bench.scene);
    ReportFrameShare(state, seconds);
}
BENCHMARK(BM_HandleDragItem_CompletesLine);

// The match screen's board and tray, built from the shipped piece template.
struct FrameBench {
    Engine engine{11};
    EventSystem events{engine};
    boardkit::BoardScene scene;

    FrameBench() {
        Log::SetVerbose(false);
        Camera::Create(engine);
        scene = boardkit::BuildBoard(engine, {&PieceTemplate::Build});
        FillHalf(scene);
        scene.tray->AllowSpawn();
        for (int i = 0; i < 60; ++i) engine.Step(1.0 / 60);
    }
    void Frame() { engine.Step(1.0 / 60); }
};

void BM_GamePlayFrame_Idle(benchmark::State& state) {
    FrameBench bench;
    const bench::HeapCalls before = bench::HeapCallsSoFar();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) bench.Frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench::ReportHeapCalls(state, before);
    ReportFrameShare(state, seconds);
}
BENCHMARK(BM_GamePlayFrame_Idle);

// A frame in which the dragged piece moves: input, raycast, drag step with HandleDragItem, lift, routines.
void BM_GamePlayFrame_Drag(benchmark::State& state) {
    FrameBench bench;
    Input& input = bench.events.input();
    ItemGroupView* piece = bench.scene.tray->items.at(1);
    const Vec2 press = Canvas::WorldToReference(piece->items.front()->transform().Position().XY());
    input.PushPointer(InputAction::Down, press);
    bench.Frame();
    input.PushPointer(InputAction::Move, press + Vec2(0, 40));
    bench.Frame();
    // Back and forth over the lower half of the board, a few cells each way.
    int step = 0;
    const bench::HeapCalls before = bench::HeapCallsSoFar();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const float t = static_cast<float>(step++ % 40) / 40.0f;
        input.PushPointer(InputAction::Move, {300.0f + 480.0f * t, 560.0f + 200.0f * t});
        bench.Frame();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench::ReportHeapCalls(state, before);
    if (!piece->IsActive()) state.SkipWithError("the piece was not being dragged");
    ReportFrameShare(state, seconds);
}
BENCHMARK(BM_GamePlayFrame_Drag);

}  // namespace
}  // namespace tess
