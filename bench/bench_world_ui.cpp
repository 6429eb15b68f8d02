// Cost of over-head labels: N characters walking under a moving camera, each with a world-space
// canvas carrying a rich-text name, a level text and a filled health bar, laid out, hit-tested once and
// painted (into a painter that only counts, so the numbers are the UI's own work) every frame. Beside
// it the same widgets on N screen-space canvases, which need no placing: the run ends with the
// world / screen ratio for each N.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace {

// Draws nothing and keeps only tallies. Clip rectangles are ignored, so whatever the UI submits is
// counted even where a real painter would cut it off.
struct CountingPainter : engine::Painter2D {
  size_t triangles = 0, texts = 0;
  void PushClip(const engine::Rect&) override {}
  void PopClip() override {}
  void Triangles(const engine::Vec2*, const engine::Vec2*, size_t count, engine::Color,
                 const engine::Texture*) override {
    // count is in vertices, three to a triangle: a quad sent as 6 vertices adds 2.
    triangles += count / 3;
  }
  void Text(const engine::TextBlock&) override { ++texts; }
  // Fixed proportions replace font metrics, so layout does not depend on a font: "12" at size 20
  // measures 2 * 20 * 0.55 = 22 wide and 23.4 high. The length is in bytes, not characters.
  engine::Vec2 MeasureText(const std::string& t, const std::string&, float size) override {
    return {static_cast<float>(t.size()) * size * 0.55f, size * 1.17f};
  }
};

struct Crowd {
  engine::World world;
  // Must stay declared after world: members are built in order and destroyed in reverse, so the
  // scope ends before the world it refers to.
  engine::WorldScope scope{world};
  engine::GameObject* camera = nullptr;
  std::vector<engine::GameObject*> characters;

  Crowd(int count, bool worldSpace) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    world.Service<engine::Platform>().headless = true;
    world.Service<engine::Window>().SetSize(1280, 720);
    camera = world.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    for (int i = 0; i < count; ++i) {
      auto* c = world.CreateObject("Character " + std::to_string(i));
      // Rows of 20, two units apart in depth: character 45 stands at x = 5 - 10 = -5, z = 2 * 2 =
      // 4.
      c->transform().SetPosition({static_cast<float>(i % 20) - 10, 0, static_cast<float>(i / 20) * 2});
      characters.push_back(c);
      // Lasts to the end of this iteration, so the label and its three children are built inside
      // it; the character already exists by then.
      engine::World::ConstructionScope construction(world);
      // Without a character as parent, a screen-space label is not carried along when the
      // characters walk.
      auto* label = world.CreateObject("Overhead", worldSpace ? c : nullptr);
      auto* rt = label->AddComponent<engine::RectTransform>();
      rt->sizeDelta = {140, 40};
      auto* canvas = label->AddComponent<engine::Canvas>();
      if (worldSpace) {
        canvas->renderMode = engine::RenderMode::WorldSpace;
        canvas->worldOffset = {0, 2.3f, 0};
      }
      auto* name = world.CreateObject("Name", label);
      name->AddComponent<engine::RectTransform>()->sizeDelta = {140, 20};
      name->AddComponent<engine::Text>()->text = "<color=#F2C94C>Bot " + std::to_string(i) + "</color>";
      auto* level = world.CreateObject("Level", label);
      level->AddComponent<engine::RectTransform>()->sizeDelta = {30, 20};
      level->AddComponent<engine::Text>()->text = "12";
      auto* bar = world.CreateObject("Hp", label);
      bar->AddComponent<engine::RectTransform>()->sizeDelta = {120, 8};
      auto* fill = bar->AddComponent<engine::Image>();
      fill->type = engine::ImageType::Filled;
      fill->fillAmount = 0.7f;
    }
  }

  // Calls the UI system directly instead of stepping the world, so a frame is timed as movement,
  // layout, one hit test and painting. Both variants move the camera and characters alike, so that
  // cost is in both times.
  size_t Frame(int frame) {
    // The camera drifts and everyone walks a little, so every label moves every frame.
    camera->transform().SetPosition({std::sin(frame * 0.01f) * 3, 12, -18});
    // Aimed after the move, because the direction depends on the new position.
    camera->transform().LookAt({0, 0, 10});
    for (auto* c : characters) c->transform().Translate({0.001f, 0, 0});
    auto& ui = world.Service<engine::UISystem>();
    ui.Layout();
    // The centre of the 1280 x 720 window set in the constructor.
    const auto hits = ui.RaycastAll({640, 360});
    CountingPainter painter;
    ui.Paint(painter);
    return painter.texts + painter.triangles + hits.size();
  }
};

// The crowd is built before the timed loop, so set-up stays out of the result. The "drawn" counter
// is the last frame's texts, triangles and hits added together, not a total over the run.
void Run(benchmark::State& state, bool worldSpace) {
  Crowd crowd(static_cast<int>(state.range(0)), worldSpace);
  int frame = 0;
  size_t drawn = 0;
  for (auto _ : state) benchmark::DoNotOptimize(drawn = crowd.Frame(++frame));
  state.counters["drawn"] = static_cast<double>(drawn);
}

void BM_WorldLabels(benchmark::State& state) {
  Run(state, true);
}
void BM_ScreenLabels(benchmark::State& state) {
  Run(state, false);
}
// The unit also sets the scale of the times RatioReporter stores, and the counts are the ones main
// asks ratios for; change them together.
BENCHMARK(BM_WorldLabels)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenLabels)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;  // microseconds per iteration, by "name/arg"
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Failed runs and aggregates such as means are skipped; a name reported again replaces its
    // earlier time.
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void PrintRatio(int count) const {
    auto w = times.find("BM_WorldLabels/" + std::to_string(count));
    auto s = times.find("BM_ScreenLabels/" + std::to_string(count));
    // A benchmark left out by a filter has no entry, so its ratio line is dropped.
    if (w == times.end() || s == times.end()) return;
    std::printf("%4d labels: world space %8.1f us  screen space %8.1f us  ratio %.2f\n", count, w->second,
                s->second, w->second / s->second);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // Only after the run, since ReportRuns fills the times while the benchmarks execute.
  reporter.PrintRatio(100);
  reporter.PrintRatio(300);
  benchmark::Shutdown();
  return 0;
}
