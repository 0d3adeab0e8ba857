// Memory at a tournament match's submission: how far above what the run already holds the heap peaks
// while the final score and the match's input log are stored (C++ allocations, counted here, and
// SQLite's own, by its high-water mark), for a 30-second and a 600-second match's log.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/core/Log.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "support/TempFolder.h"

namespace {

std::atomic<long long> live{0};
std::atomic<long long> peak{0};

void Count(void* p) {
    if (!p) return;
    const long long now = live += static_cast<long long>(malloc_usable_size(p));
    long long seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    if (p) live -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using tess::test::TempFolder;

class NullDelegate : public tess::MatchDelegate {
public:
    void OnMatchWillBegin(const tess::MatchInfo&) override {}
    void OnSkillzWillExit() override {}
};

// A log like the game's for a match of `seconds`: about 1.28 MB for ten minutes.
std::string MatchLog(int seconds) {
    std::string log = "{\"v\":3,\"seed\":7,\"fps\":60}\n";
    unsigned x = 12345;
    const size_t size = static_cast<size_t>(seconds) * 1280 * 1000 / 600;
    for (int frame = 1; log.size() < size; frame += 1 + static_cast<int>(x % 2)) {
        x = x * 1664525u + 1013904223u;
        log += "{\"f\":" + std::to_string(frame) +
               ",\"e\":[{\"k\":\"p\",\"a\":\"move\",\"x\":" + std::to_string(200 + x % 700) +
               ".5,\"y\":" + std::to_string(300 + (x >> 10) % 1200) + ".25}]}\n";
    }
    return log + "{\"end\":true}\n";
}

void BM_SubmitMatch(benchmark::State& state) {
    tess::Log::SetVerbose(false);
    const std::string log = MatchLog(static_cast<int>(state.range(0)));
    double cxxPeak = 0, sqlitePeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder folder;
        tess::LocalTournamentOptions options;
        options.dataFolder = folder.Path();
        options.seed = 1;
        // What the game hands over: its recorder's log, as a snapshot.
        options.matchLog = [&log] { return log; };
        auto platform = std::make_unique<tess::LocalTournamentPlatform>(options);
        platform->OpenTournamentLobby(std::make_unique<NullDelegate>());
        platform->EnterMatch();
        platform->ReportRunningScore(100);
        const long long before = live.load();
        peak = before;
        sqlite3_memory_highwater(1);
        const long long sqliteBefore = sqlite3_memory_used();
        state.ResumeTiming();

        platform->SubmitFinalScore(100);

        state.PauseTiming();
        cxxPeak = std::max(cxxPeak, static_cast<double>(peak.load() - before));
        sqlitePeak = std::max(sqlitePeak, static_cast<double>(sqlite3_memory_highwater(0) - sqliteBefore));
        platform.reset();
        state.ResumeTiming();
    }
    state.counters["log_MB"] = static_cast<double>(log.size()) / (1 << 20);
    state.counters["peak_cxx_MiB"] = cxxPeak / (1 << 20);
    state.counters["peak_sqlite_MiB"] = sqlitePeak / (1 << 20);
    state.counters["peak_MiB"] = (cxxPeak + sqlitePeak) / (1 << 20);
}
BENCHMARK(BM_SubmitMatch)->Arg(30)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
