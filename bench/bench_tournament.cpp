// Cost of the local tournament platform on the game's hot paths: a fair random draw (49 per grid, two
// per piece), a running-score report (one SQLite commit per placement) and a whole match submitted with
// its input log; and its start with a history of stored matches, each with its input log. The logs are
// real: recorded once by the game itself (a bot's two-minute tournament match, seed 7).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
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

// The input log of a real match: the game's bot playing a default (two-minute) tournament match,
// recorded by the game binary once per run of this program. Empty if it could not be recorded.
const std::string& RealLog() {
    static const std::string log = [] {
        TempFolder folder;
        const fs::path file = folder.Path() / "match.jsonl";
        const std::string command =
            std::string("'") + TESS_BINARY + "' --headless --autoplay --seed 7 --data-dir '" +
            (folder.Path() / "data").string() + "' --record '" + file.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return std::string();
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    return log;
}

// Begin, 30 placements, submit with the match's real input log and rank: what one match costs the
// platform outside the game (storing the log compressed included; the replay that checks it runs in
// another process and is not timed here).
void BM_WholeMatchToFile(benchmark::State& state) {
    if (RealLog().empty()) {
        state.SkipWithError("the game binary could not record a match");
        return;
    }
    TempFolder folder;
    tess::Log::SetVerbose(false);
    tess::LocalTournamentOptions options;
    options.dataFolder = folder.Path();
    options.seed = 1;
    options.matchLog = [] { return RealLog(); };
    auto platform = std::make_unique<tess::LocalTournamentPlatform>(options);
    platform->OpenTournamentLobby(std::make_unique<NullDelegate>());
    platform->EnterMatch();
    for (auto _ : state) {
        int score = 0;
        for (int i = 0; i < 30; ++i) platform->ReportRunningScore(score += 10);
        platform->SubmitFinalScore(score);
        platform->PlayAgain();
    }
    state.counters["log_bytes"] = double(RealLog().size());
}
BENCHMARK(BM_WholeMatchToFile)->Unit(benchmark::kMicrosecond);

// The same without a log (the platform as a browser page or a --dev run uses it): the log's share.
void BM_WholeMatchToFile_NoLog(benchmark::State& state) {
    TempFolder folder;
    auto platform = StartedPlatform(folder.Path());
    for (auto _ : state) {
        int score = 0;
        for (int i = 0; i < 30; ++i) platform->ReportRunningScore(score += 10);
        platform->SubmitFinalScore(score);
        platform->PlayAgain();
    }
    state.counters["log_bytes"] = 0;
}
BENCHMARK(BM_WholeMatchToFile_NoLog)->Unit(benchmark::kMicrosecond);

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
            store->FinishMatch(id, 100 + i, "2024-05-01T12:02:00.000Z", RealLog());
            store->SetReplayedScore(id, 100 + i);
        }
    }
    return folder->Path();
}

// What the records add to the game's start: opening the file and reading what the lobby needs.
void BM_StartWithHistory(benchmark::State& state) {
    if (RealLog().empty()) {
        state.SkipWithError("the game binary could not record a match");
        return;
    }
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
