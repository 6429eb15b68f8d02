// Preferences sets per second on the durable store (each one its own committed transaction) beside the
// in-memory store, and what that means for the follow camera, which may write three floats a frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/prefs/Preferences.h"
#include "engine/prefs/SqlitePreferencesBackend.h"

namespace {

class ScratchStore {
 public:
  ScratchStore() {
    char pattern[] = "/tmp/arena-bench-prefs-XXXXXX";
    dir_ = mkdtemp(pattern);
    prefs.SetBackend(engine::SqlitePreferencesBackend::Open(dir_ + "/preferences.sqlite3"));
  }
  ~ScratchStore() {
    prefs.SetBackend(engine::MakeMemoryPreferencesBackend());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  engine::Preferences prefs;

 private:
  std::string dir_;
};

// Three float sets, as the camera writes its rotation and zoom.
void WriteCameraFrame(engine::Preferences& prefs, float t) {
  prefs.SetFloat("Camera_XRotation", t);
  prefs.SetFloat("Camera_YRotation", t * 0.5f);
  prefs.SetFloat("Camera_ZoomDistance", 8.f + t * 0.001f);
}

// seconds: the wall time of the measured loop, taken by the caller around it.
void Report(benchmark::State& state, double seconds) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["sets/s"] = benchmark::Counter(frames * 3, benchmark::Counter::kIsRate);
  state.counters["camera frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  // The camera's writes as a percentage of one 60 Hz frame, a plain number rather than a time.
  state.counters["% of 60Hz frame"] = frames > 0 ? 100.0 * (seconds / frames) * 60.0 : 0.0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SqliteCameraFrame(benchmark::State& state) {
  ScratchStore store;
  float t = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) WriteCameraFrame(store.prefs, t += 1.f);
  Report(state, SecondsSince(start));
}
// Wall time: the cost is in the file system as much as in the CPU.
BENCHMARK(BM_SqliteCameraFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MemoryCameraFrame(benchmark::State& state) {
  engine::Preferences prefs;
  float t = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) WriteCameraFrame(prefs, t += 1.f);
  Report(state, SecondsSince(start));
}
BENCHMARK(BM_MemoryCameraFrame)->Unit(benchmark::kMicrosecond);

void BM_SqliteGet(benchmark::State& state) {
  ScratchStore store;
  for (int i = 0; i < 200; ++i) store.prefs.SetInt("SaveCurrency_" + std::to_string(i), i);
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(store.prefs.GetInt("SaveCurrency_" + std::to_string(i++ % 200)));
  state.counters["gets/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time: the cost is in the file system as much as in the CPU.
BENCHMARK(BM_SqliteGet)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The durability barrier after a burst of writes.
void BM_SqliteSave(benchmark::State& state) {
  ScratchStore store;
  float t = 0;
  for (auto _ : state) {
    WriteCameraFrame(store.prefs, t += 1.f);
    store.prefs.Save();
  }
  state.counters["saves/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time: the cost is in the file system as much as in the CPU.
BENCHMARK(BM_SqliteSave)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
