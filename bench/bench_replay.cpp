// A whole recorded 128 s match replayed headless (no drawing), as a multiple of real time: in this
// process, and as the player's own command (`tessaroo --replay`, start-up and exit included) beside the
// bare start-up of `tessaroo --headless --frames 1`. Both replays read the same log with the same
// settings; each reports its mean and its best run (the machine may be shared: the best is the figure
// to compare). Also one GamePlay frame during a drag on the none backend, as a share of the 16.7 ms
// frame budget.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "HeapCount.h"

#include "app/Game.h"
#include "app/RunLoop.h"
#include "replay/InputLog.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/PreferencesStore.h"
#include "platform/ui/EventSystem.h"
#include "support/TempFolder.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static test::TempFolder dir;  // removed when the program ends
    return dir.Path();
}

// Records one autoplayed development-mode match (seed 7, 128 s) the first time it is asked for.
const fs::path& RecordedMatch() {
    static fs::path log = [] {
        Log::SetVerbose(false);
        const fs::path rules = Folder() / "rules.json";
        std::ofstream(rules) << R"({"time":128})";
        Options o;
        o.headless = o.autoplay = o.dev = true;
        o.seed = 7;
        o.rules = rules.string();
        o.dataDir = (Folder() / "data").string();
        o.record = (Folder() / "match.jsonl").string();
        Game game(o);
        RunLoop::Run(game);
        return Folder() / "match.jsonl";
    }();
    return log;
}

// Wall time of each run, for the mean and the best.
class RunTimes {
public:
    void Begin() { begin_ = std::chrono::steady_clock::now(); }
    void End() {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
        total_ += s;
        best_ = std::min(best_, s);
    }
    void Report(benchmark::State& state, double gameSeconds) const {
        if (state.iterations() == 0) return;
        state.counters["best_ms"] = best_ * 1e3;
        if (gameSeconds <= 0) return;
        state.counters["game_seconds"] = gameSeconds;
        state.counters["x_real_time"] = gameSeconds * static_cast<double>(state.iterations()) / total_;
        state.counters["best_x_real_time"] = gameSeconds / best_;
    }

private:
    std::chrono::steady_clock::time_point begin_;
    double total_ = 0;
    double best_ = std::numeric_limits<double>::infinity();
};

void BM_ReplayWholeMatch(benchmark::State& state) {
    const fs::path& log = RecordedMatch();
    double gameSeconds = 0;
    RunTimes times;
    for (auto _ : state) {
        times.Begin();
        Data::ResetProcessState();
        GameParam::ResetProcessState();
        Options o;
        o.headless = true;
        o.replay = log.string();
        Game game(o);
        RunLoop::Run(game);
        gameSeconds = game.GetEngine().Time();
        times.End();
    }
    times.Report(state, gameSeconds);
}
BENCHMARK(BM_ReplayWholeMatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Runs the game's binary to its end with the output thrown away; false if it could not run or failed.
bool RunGame(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string binary = TESS_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WholeProcess(benchmark::State& state, const std::vector<std::string>& args, double gameSeconds) {
    RunTimes times;
    for (auto _ : state) {
        times.Begin();
        if (!RunGame(args)) {
            state.SkipWithError("the game did not run to its end");
            return;
        }
        times.End();
    }
    times.Report(state, gameSeconds);
}

// The player's replay command, as a process: loading, the whole match, exit.
void BM_ReplayWholeProcess(benchmark::State& state) {
    const fs::path& log = RecordedMatch();
    std::string error;
    auto recorded = InputLog::Load(log.string(), error);
    if (!recorded) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double gameSeconds = double(recorded->LastFrame()) / recorded->GetHeader().fps;
    WholeProcess(state, {"--replay", log.string(), "--headless"}, gameSeconds);
}
BENCHMARK(BM_ReplayWholeProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same binary starting, stepping one headless frame and leaving.
void BM_HeadlessOneFrameProcess(benchmark::State& state) {
    WholeProcess(state, {"--headless", "--dev", "--frames", "1", "--data-dir", (Folder() / "one").string()}, 0);
}
BENCHMARK(BM_HeadlessOneFrameProcess)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The GamePlay scene with a piece held over the board, one frame at a time.
void BM_GamePlayFrameDuringDrag(benchmark::State& state) {
    Data::ResetProcessState();
    GameParam::ResetProcessState();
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
    const bench::HeapCalls before = bench::HeapCallsSoFar();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        wiggle = wiggle > 200 ? 0 : wiggle + 7;
        game.PushPointer(InputAction::Move, origin + Vec2(wiggle, 500));
        game.StepOnce();
    }
    bench::ReportHeapCalls(state, before);
    bench::ReportFrameShare(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_GamePlayFrameDuringDrag)->Unit(benchmark::kMicrosecond);

// One hover raycast over the real GamePlay scene with the tray full: at a board cell, at a tray piece
// and at a point over nothing but the background.
void BM_GamePlayRaycast(benchmark::State& state) {
    Data::ResetProcessState();
    GameParam::ResetProcessState();
    Options o;
    o.headless = o.dev = true;
    o.seed = 3;
    o.dataDir = (Folder() / "raycast").string();
    Game game(o);
    PreferencesStore::Current().SetInt("ShouldShowTutorialOnStart", 0);
    game.GetEngine().LoadSceneNow(2);
    game.StepFrames(150);
    auto report = game.State();
    const auto& cell = report["cells"][40];
    const auto& piece = report["tray"][0];
    const Vec2 points[] = {{cell["x"].get<float>(), cell["y"].get<float>()},
                           {piece["x"].get<float>(), piece["y"].get<float>()},
                           {40, 1500}};
    EventSystem* events = EventSystem::Current();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(events->Raycast(points[i++ % 3]));
}
BENCHMARK(BM_GamePlayRaycast);

}  // namespace
}  // namespace tess
