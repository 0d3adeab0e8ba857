// One engine frame with many behaviours and waiting routines, and the cost of tweens, each beside a
// baseline of plain code doing the bare minimum of the same work.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "anim/Utils.h"
#include "platform/core/Engine.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// Counting allocations: a replaced global operator new over malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tess {
namespace {

class Counter : public Behaviour {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

class Host : public Behaviour {};

Routine WaitLong() { co_await WaitForSeconds(1e9); }

void BM_EngineFrame_1000Behaviours_1000WaitingRoutines(benchmark::State& state) {
    Engine engine(1);
    std::vector<Counter*> counters;
    for (int i = 0; i < 1000; ++i) {
        auto* c = engine.CreateObject("counter")->AddComponent<Counter>();
        c->StartCoroutine(WaitLong());
        counters.push_back(c);
    }
    engine.Step(1.0 / 60);
    for (auto _ : state) engine.Step(1.0 / 60);
    benchmark::DoNotOptimize(counters.front()->ticks);
}
BENCHMARK(BM_EngineFrame_1000Behaviours_1000WaitingRoutines);

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainCounter : PlainBase {
    int ticks = 0;
    void Update() override { ++ticks; }
};

void BM_Baseline_1000VirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> items;
    for (int i = 0; i < 1000; ++i) items.push_back(std::make_unique<PlainCounter>());
    for (auto _ : state)
        for (auto& item : items) item->Update();
    benchmark::DoNotOptimize(items.front().get());
}
BENCHMARK(BM_Baseline_1000VirtualCalls);

// 10,000 objects each scaled by a 0.2 s tween, started and run to the end (13 frames).
void BM_Tweens_10000StartAndFinish(benchmark::State& state) {
    Engine engine(1);
    Host* host = engine.CreateObject("host")->AddComponent<Host>();
    std::vector<Transform*> targets;
    for (int i = 0; i < 10000; ++i) targets.push_back(&engine.CreateObject("t")->transform);
    long long perFrameAllocations = 0;
    for (auto _ : state) {
        for (Transform* t : targets) {
            t->localScale = {1, 1, 1};
            host->StartCoroutine(Utils::ScaleTo(*t, Vec3(2, 2, 2)));
        }
        long long before = allocations.load();
        for (int f = 0; f < 12; ++f) engine.Step(1.0 / 60);
        perFrameAllocations += allocations.load() - before;
        engine.Step(1.0 / 60);
    }
    state.counters["allocs_in_running_frames"] = benchmark::Counter(static_cast<double>(perFrameAllocations),
                                                                    benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(targets.front()->localScale);
}
BENCHMARK(BM_Tweens_10000StartAndFinish)->Unit(benchmark::kMillisecond);

void BM_Baseline_10000HandWrittenInterpolations(benchmark::State& state) {
    struct Item {
        Vec3 scale{1, 1, 1};
        Vec3 start, target{2, 2, 2};
        int i = 0;
    };
    std::vector<Item> items(10000);
    for (auto _ : state) {
        for (auto& it : items) {
            it.scale = {1, 1, 1};
            it.start = it.scale;
            it.i = 0;
        }
        for (int f = 0; f < 12; ++f)
            for (auto& it : items) {
                ++it.i;
                it.scale = Vec3::Lerp(it.start, it.target, static_cast<float>(it.i) / 12.0f);
            }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(items.front().scale);
}
BENCHMARK(BM_Baseline_10000HandWrittenInterpolations)->Unit(benchmark::kMillisecond);

// A tray piece's life: a root and 25 tiles, each with a plain component and a behaviour, built in a
// build scope, stepped for a frame, destroyed and freed at the end of the next one (as the tray
// replaces a placed piece). Objects, components, life tokens and lists come from the engine's pool.
class Tint : public Component {
public:
    float rgba[4] = {1, 1, 1, 1};
};

void BM_Engine_PieceBuiltAndDestroyed_25Tiles(benchmark::State& state) {
    Engine engine(1);
    engine.CreateObject("tray");
    auto build = [&] {
        Engine::BuildScope scope(engine);
        GameObject* root = engine.CreateObject("piece");
        for (int i = 0; i < 25; ++i) {
            GameObject* tile = engine.CreateObject("tile", root);
            tile->AddComponent<Tint>();
            tile->AddComponent<Counter>();
        }
        return root;
    };
    for (int i = 0; i < 4; ++i) {  // warm: the engine's lists at their peak
        GameObject* p = build();
        engine.Step(1.0 / 60);
        engine.Destroy(p);
        engine.Step(1.0 / 60);
    }
    const long long before = allocations.load();
    for (auto _ : state) {
        GameObject* p = build();
        engine.Step(1.0 / 60);
        engine.Destroy(p);
        engine.Step(1.0 / 60);
    }
    state.counters["heap_calls"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Engine_PieceBuiltAndDestroyed_25Tiles);

}  // namespace
}  // namespace tess
