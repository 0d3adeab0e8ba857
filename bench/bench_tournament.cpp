// Cost of the local tournament platform on the game's hot paths: a fair random draw (49 per grid, two
// per piece), a running-score report (one SQLite commit per placement) and a whole short match; and its
// start with a history of stored matches, each with its input log.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include "support/TempFolder.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/MatchRecordStore.h"

namespace fs = std::filesystem;

namespace {

using tess::test::TempFolder;

class NullDelegate : public tess::MatchDelegate {
public:
    void OnMatchWillBegin(const tess::MatchInfo&) override {}
    void OnSkillzWillExit() override {}
};

std::unique_ptr<tess::LocalTournamentPlatform> StartedPlatform(const fs::path& folder) {
    tess::Log::SetVerbose(false);
    tess::LocalTournamentOptions options;
    options.dataFolder = folder;
    options.seed = 1;
    auto platform = std::make_unique<tess::LocalTournamentPlatform>(options);
    platform->OpenTournamentLobby(std::make_unique<NullDelegate>());
    platform->EnterMatch();
    return platform;
}

void BM_FairRandomRange(benchmark::State& state) {
    auto platform = StartedPlatform({});
    for (auto _ : state) benchmark::DoNotOptimize(platform->FairRandomRange(0, 5));
}
BENCHMARK(BM_FairRandomRange);

void BM_ReportRunningScoreToFile(benchmark::State& state) {
    TempFolder folder;
    auto platform = StartedPlatform(folder.Path());
    int score = 0;
    for (auto _ : state) platform->ReportRunningScore(score += 10);
}
BENCHMARK(BM_ReportRunningScoreToFile);

// Begin, 30 placements, submit and rank: what one match costs the platform outside the game.
void BM_WholeMatchToFile(benchmark::State& state) {
    TempFolder folder;
    auto platform = StartedPlatform(folder.Path());
    for (auto _ : state) {
        int score = 0;
        for (int i = 0; i < 30; ++i) platform->ReportRunningScore(score += 10);
        platform->SubmitFinalScore(score);
        platform->PlayAgain();
    }
}
BENCHMARK(BM_WholeMatchToFile)->Unit(benchmark::kMicrosecond);

// An input log the size of a real one for a two-minute match: a pointer line every frame or two.
std::string TwoMinuteLog(int seed) {
    std::string log = "{\"v\":3,\"seed\":" + std::to_string(seed) + ",\"fps\":60}\n";
    unsigned x = static_cast<unsigned>(seed) * 2654435761u;
    for (int frame = 1; log.size() < 264 * 1024; frame += 1 + static_cast<int>(x % 2)) {
        x = x * 1664525u + 1013904223u;
        log += "{\"f\":" + std::to_string(frame) +
               ",\"e\":[{\"k\":\"p\",\"a\":\"move\",\"x\":" + std::to_string(200 + x % 700) +
               ".5,\"y\":" + std::to_string(300 + (x >> 10) % 1200) + ".25}]}\n";
    }
    return log;
}

// A data folder whose tournament.db holds `matches` finished matches with their logs; made once per size.
const fs::path& FolderWithHistory(int matches) {
    static std::map<int, std::unique_ptr<TempFolder>> folders;
    auto& folder = folders[matches];
    if (!folder) {
        folder = std::make_unique<TempFolder>();
        auto store = tess::MatchRecordStore::Open(folder->Path() / tess::MatchRecordStore::FileName);
        for (int i = 0; i < matches; ++i) {
            const int64_t id = store->BeginMatch(static_cast<uint64_t>(i), "{}", "2024-05-01T12:00:00.000Z");
            store->AddRunningScore(id, 1, 100 + i);
            store->FinishMatch(id, 100 + i, "2024-05-01T12:02:00.000Z", TwoMinuteLog(i));
            store->SetReplayedScore(id, 100 + i);
        }
    }
    return folder->Path();
}

// What the records add to the game's start: opening the file and reading what the lobby needs.
void BM_StartWithHistory(benchmark::State& state) {
    tess::Log::SetVerbose(false);
    tess::LocalTournamentOptions options;
    options.dataFolder = FolderWithHistory(static_cast<int>(state.range(0)));
    options.seed = 1;
    for (auto _ : state) {
        tess::LocalTournamentPlatform platform(options);
        benchmark::DoNotOptimize(platform.BestScore());
    }
    std::error_code ec;
    state.counters["file_MB"] =
        static_cast<double>(fs::file_size(options.dataFolder / tess::MatchRecordStore::FileName, ec)) / 1e6;
}
BENCHMARK(BM_StartWithHistory)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
