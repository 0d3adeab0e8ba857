// Cost of a single preferences write and read. The score is saved on every change, so a write has to stay
// far below a frame.
#include "support/TempFolder.h"
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/io/MemoryPreferencesStore.h"
#include "platform/io/SqlitePreferencesStore.h"

namespace fs = std::filesystem;

namespace {

using tess::test::TempFolder;


void BM_SqliteSetInt(benchmark::State& state) {
    TempFolder folder;
    auto store = tess::SqlitePreferencesStore::Open(folder.Path() / "preferences.db");
    if (store->InMemory()) state.SkipWithError("no preferences file");
    int score = 0;
    for (auto _ : state) store->SetInt("best", ++score);
}
BENCHMARK(BM_SqliteSetInt);

void BM_SqliteGetInt(benchmark::State& state) {
    TempFolder folder;
    auto store = tess::SqlitePreferencesStore::Open(folder.Path() / "preferences.db");
    if (store->InMemory()) state.SkipWithError("no preferences file");
    store->SetInt("best", 4200);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("best"));
}
BENCHMARK(BM_SqliteGetInt);

void BM_MemorySetInt(benchmark::State& state) {
    tess::MemoryPreferencesStore store;
    int score = 0;
    for (auto _ : state) store.SetInt("best", ++score);
    benchmark::DoNotOptimize(store.GetInt("best"));
}
BENCHMARK(BM_MemorySetInt);

}  // namespace
