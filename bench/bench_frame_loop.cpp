// Frame-loop cost per component: Update calls per second with 10,000 components, so later work can
// see regressions of the engine's per-frame overhead.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"

namespace {

// Update does a single increment, so the time measured per component is almost wholly the engine's
// own loop and call.
class Counter : public engine::Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

class Idle : public engine::Component {};

void BM_UpdateCalls(benchmark::State& state) {
  engine::World world;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) world.CreateObject("o")->AddComponent<Counter>();
  // One step runs before timing starts, which keeps first-frame work on the new components out of
  // the measured loop.
  world.Step(1.0 / 60);
  for (auto _ : state) world.Step(1.0 / 60);
  state.counters["updates/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
  // Inverting the rate gives seconds per update: 10,000 updates in 50 us come to 5e-9, which the
  // console prints as 5n.
  state.counters["ns/component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateCalls)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Objects created and destroyed every frame (projectiles) beside 10,000 idle ones: the deferred
// destroy path.
class Spawner : public engine::Component {
 public:
  int churn = 0;
  std::vector<engine::Ref<engine::GameObject>> shots;
  // Last frame's shots go before new ones are made, so the list never exceeds churn; the first
  // call destroys nothing.
  void Update() override {
    for (auto& s : shots) world().Destroy(s.Get());
    shots.clear();
    for (int i = 0; i < churn; ++i) {
      auto* o = world().CreateObject("shot");
      o->AddComponent<Counter>();
      shots.emplace_back(o);
    }
  }
};

void BM_CreateDestroyPerFrame(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < 10000; ++i) world.CreateObject("static")->AddComponent<Idle>();
  // churn starts at 0, which spawns nothing, so it has to be set before the first Step.
  world.CreateObject("spawner")->AddComponent<Spawner>()->churn = static_cast<int>(state.range(0));
  for (auto _ : state) world.Step(1.0 / 60);
  // Counts creations only: 300 per step, though later steps also destroy 300.
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * state.range(0),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateDestroyPerFrame)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
