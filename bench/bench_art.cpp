// The cost of drawing the art library: everything at once (what the first screens pay if they touch
// every image) and a few single images from each family.
#include <benchmark/benchmark.h>

#include "art/ArtLibrary.h"

namespace tess {
namespace {

void BM_GenerateWholeLibrary(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        ArtLibrary::Clear();
        bytes = 0;
        for (int i = 0; i < kArtCount; ++i) bytes += ArtLibrary::Get(ArtId(i))->Pixels().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_GenerateWholeLibrary)->Unit(benchmark::kMillisecond);

// The images a match screen needs before its first frame (board, tiles, controls, background).
void BM_GenerateMatchScreenSet(benchmark::State& state) {
    const ArtId set[] = {ArtId::HexCell,   ArtId::HexTile,     ArtId::HexHighlight,      ArtId::HexGlow,
                         ArtId::TileMark0, ArtId::TileMark1,   ArtId::TileMark2,         ArtId::TileMark3,
                         ArtId::TileMark4, ArtId::TileMark5,   ArtId::TileMark6,         ArtId::IconPause,
                         ArtId::IconTrash, ArtId::IconShuffle, ArtId::IconBomb,          ArtId::Panel,
                         ArtId::Pill,      ArtId::Sparkle,     ArtId::BackgroundGradient};
    for (auto _ : state) {
        for (ArtId id : set) benchmark::DoNotOptimize(ArtLibrary::Generate(id));
    }
}
BENCHMARK(BM_GenerateMatchScreenSet)->Unit(benchmark::kMillisecond);

void BM_GenerateOne(benchmark::State& state) {
    const ArtId id = ArtId(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ArtLibrary::Generate(id));
    state.SetLabel(std::string(ArtLibrary::Name(id)));
}
BENCHMARK(BM_GenerateOne)
    ->Arg(int(ArtId::HexTile))
    ->Arg(int(ArtId::TileMark6))
    ->Arg(int(ArtId::IconShuffle))
    ->Arg(int(ArtId::Panel))
    ->Arg(int(ArtId::PromoPimlo1))
    ->Arg(int(ArtId::PromoQuorvel1))
    ->Arg(int(ArtId::LogoTessaroo))
    ->Unit(benchmark::kMillisecond);

// A cached lookup, as every image asks for its texture.
void BM_GetCached(benchmark::State& state) {
    ArtLibrary::Get(ArtId::HexTile);
    for (auto _ : state) benchmark::DoNotOptimize(ArtLibrary::Get(ArtId::HexTile));
}
BENCHMARK(BM_GetCached);

}  // namespace
}  // namespace tess
