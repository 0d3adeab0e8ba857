// A whole recorded match replayed headless (no drawing), as a multiple of real time; and one GamePlay
// frame during a drag on the none backend, as a share of the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "app/Game.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/PreferencesStore.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

fs::path Folder() {
    static fs::path dir = fs::temp_directory_path() / ("tess_bench_replay_" + std::to_string(::getpid()));
    return dir;
}

// Records one autoplayed development-mode match (seed 7) the first time it is asked for.
const fs::path& RecordedMatch() {
    static fs::path log = [] {
        Log::SetVerbose(false);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        Options o;
        o.headless = o.autoplay = o.dev = true;
        o.seed = 7;
        o.dataDir = (Folder() / "data").string();
        o.record = (Folder() / "match.jsonl").string();
        Game game(o);
        game.Run();
        return Folder() / "match.jsonl";
    }();
    return log;
}

void BM_ReplayWholeMatch(benchmark::State& state) {
    const fs::path& log = RecordedMatch();
    double gameSeconds = 0;
    for (auto _ : state) {
        Data::ResetForTests();
        GameParam::ResetForTests();
        Options o;
        o.headless = true;
        o.replay = log.string();
        Game game(o);
        game.Run();
        gameSeconds = game.GetEngine().Time();
    }
    state.counters["game_seconds"] = gameSeconds;
    state.counters["x_real_time"] =
        benchmark::Counter(gameSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayWholeMatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The GamePlay scene with a piece held over the board, one frame at a time.
void BM_GamePlayFrameDuringDrag(benchmark::State& state) {
    Data::ResetForTests();
    GameParam::ResetForTests();
    Options o;
    o.headless = o.dev = true;
    o.seed = 3;
    o.dataDir = (Folder() / "drag").string();
    Game game(o);
    PreferencesStore::Current().SetInt("ShouldShowTutorialOnStart", 0);  // straight into the match
    game.GetEngine().LoadSceneNow(2);
    game.StepFrames(150);  // the board's intro, then the tray fills
    auto tray = game.State()["tray"];
    Vec2 origin{tray[0]["x"].get<float>(), tray[0]["y"].get<float>()};
    game.PushPointer(InputAction::Down, origin);
    game.StepOnce();
    game.PushPointer(InputAction::Move, origin + Vec2(0, 40));
    game.StepFrames(10);
    float wiggle = 0;
    for (auto _ : state) {
        wiggle = wiggle > 200 ? 0 : wiggle + 7;
        game.PushPointer(InputAction::Move, origin + Vec2(wiggle, 500));
        game.StepOnce();
    }
}
BENCHMARK(BM_GamePlayFrameDuringDrag)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tess
