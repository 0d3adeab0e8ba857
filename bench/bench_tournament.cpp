// Cost of the local tournament platform on the game's hot paths: a fair random draw (49 per grid, two
// per piece), a running-score report (one SQLite commit per placement) and a whole short match.
#include "support/TempFolder.h"
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/sdk/LocalTournamentPlatform.h"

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

}  // namespace
