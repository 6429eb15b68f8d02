// Frame time of the sandbox scene grown to 200 widgets and 50 running models, drawn through the GL
// backend into a hidden window (Mesa's software renderer on a machine without a GPU) and, for
// comparison, with the null backend a headless run uses. Without a display the window opens through
// SDL's offscreen driver. The run ends with the drawn / headless ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Animator.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/GameRuntime.h"

namespace {

constexpr int MODELS = 50;
constexpr int WIDGETS = 200;

struct Scene {
  engine::World world;
  bool ok = false;
  std::string error;
  int models = 0, widgets = 0;

  explicit Scene(bool graphics) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    game::ClientOptions options;
    options.headless = !graphics;
    options.inMemoryPreferences = true;
    if (!game::SetUpClient(world, options)) {
      error = "the client cannot start";
      return;
    }
    if (graphics) {
      engine::WindowSettings s;
      s.hidden = true;
      s.vsync = false;
      if (!world.Service<engine::Window>().Open(s, error)) return;
    }
    world.LoadScene("Sandbox");
    Grow();
    world.Step(1.0 / 60);
    ok = true;
  }

  void Grow() {
    // More runners on a grid over the floor, all running.
    engine::GameObject* runner = world.Find("Runner");
    if (!runner) return;
    for (int i = 1; i < MODELS; ++i) {
      const float x = static_cast<float>(i % 10) * 1.8f - 8.f, z = static_cast<float>(i / 10) * 3.f - 6.f;
      world.Instantiate(*runner, engine::Vec3(x, 0, z), runner->transform().rotation());
    }
    models = static_cast<int>(world.FindObjectsOfType<engine::Animator>().size());
    // Copies of the widget panel side by side until there are enough widgets.
    engine::GameObject* panel = world.Find("Canvas/Panel");
    engine::GameObject* canvas = world.Find("Canvas");
    if (!panel || !canvas) return;
    auto count = [&] { return static_cast<int>(world.FindObjectsOfType<engine::Graphic>().size()); };
    for (int copy = 1; count() < WIDGETS; ++copy) {
      engine::GameObject* p = world.Instantiate(*panel, canvas);
      p->GetComponent<engine::RectTransform>()->anchoredPosition.x += 330.f * static_cast<float>(copy);
    }
    widgets = count();
  }
};

void Frame(benchmark::State& state, bool graphics) {
  if (graphics && (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")))
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Scene scene(graphics);
  if (!scene.ok) {
    state.SkipWithError(("no scene to draw: " + scene.error).c_str());
    return;
  }
  auto& window = scene.world.Service<engine::Window>();
  for (auto _ : state) {
    scene.world.Step(1.0 / 60);
    window.Present();
  }
  const auto& stats = scene.world.Service<engine::Renderer>().stats();
  state.counters["models"] = scene.models;
  state.counters["widgets"] = scene.widgets;
  state.counters["meshes"] = stats.meshes;
  state.counters["uiTriangles"] = stats.triangles2D;
}

void BM_SandboxFrameDrawn(benchmark::State& state) {
  Frame(state, true);
}
void BM_SandboxFrameHeadless(benchmark::State& state) {
  Frame(state, false);
}

BENCHMARK(BM_SandboxFrameDrawn)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SandboxFrameHeadless)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      // By the bare function name: the full name carries the "/min_time:..." suffix.
      if (!r.error_occurred) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio() const {
    auto drawn = times_.find("BM_SandboxFrameDrawn"), headless = times_.find("BM_SandboxFrameHeadless");
    if (drawn == times_.end() || headless == times_.end() || headless->second <= 0) return;
    std::printf("\nsandbox frame, drawn / headless: %.1fx (%.2f ms / %.2f ms)\n",
                drawn->second / headless->second, drawn->second, headless->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
