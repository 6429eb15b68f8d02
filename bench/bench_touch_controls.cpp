// Cost of the touch controls and the follow camera per frame. Touch: a HUD with a stick, three buttons,
// a swipe area and a pinch band while one finger drags the stick and another swipes, beside the same
// elements as plain images under the same fingers (the event system's own work): the difference is
// what the controls add. Camera: a frame of a follow camera tracking a walking target, beside a frame
// whose component sets the same pose directly. The run ends with both ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/input/FollowCamera.h"
#include "game/input/MobileInputButton.h"
#include "game/input/MobileMovementJoystick.h"
#include "game/input/MobilePinchArea.h"
#include "game/input/MobileSwipeArea.h"

namespace {

struct Hud {
  engine::World world;
  engine::WorldScope scope{world};
  engine::GameObject* canvas = nullptr;

  explicit Hud(bool controls) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    world.Service<engine::Platform>().headless = true;
    world.Service<engine::Platform>().mobile = true;
    world.Service<engine::Window>().SetSize(1280, 720);
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* stick = Element("Stick", {200, 200}, {280, 280});
    engine::GameObject* knob = Element("Knob", {0, 0}, {100, 100}, stick);
    engine::GameObject* swipe = Element("Swipe", {960, 300}, {640, 600});
    engine::GameObject* pinch = Element("Pinch", {640, 680}, {1280, 80});
    engine::GameObject* buttons[3];
    for (int i = 0; i < 3; ++i) buttons[i] = Element("Button", {1180.f - 110 * i, 80}, {90, 90});
    if (!controls) return;
    auto* s = stick->AddComponent<game::MobileMovementJoystick>();
    s->controllerHandler = knob->GetComponent<engine::RectTransform>();
    swipe->AddComponent<game::MobileSwipeArea>();
    pinch->AddComponent<game::MobilePinchArea>();
    for (auto* b : buttons) b->AddComponent<game::MobileInputButton>()->keyName = "Fire1";
  }
  engine::GameObject* Element(const char* name, engine::Vec2 centre, engine::Vec2 size,
                              engine::GameObject* parent = nullptr) {
    engine::GameObject* o = world.CreateObject(name, parent ? parent : canvas);
    auto* rt = o->AddComponent<engine::RectTransform>();
    if (!parent) rt->anchorMin = rt->anchorMax = {0, 0};
    rt->sizeDelta = size;
    rt->anchoredPosition = centre;
    o->AddComponent<engine::Image>();
    return o;
  }
};

void BM_TouchFrame(benchmark::State& state) {
  Hud hud(state.range(0) != 0);
  auto& script = hud.world.Service<engine::Input>().Scripted();
  script.TouchBegin(1, {200, 200});
  script.TouchBegin(2, {900, 300});
  hud.world.Step(1.0 / 60);
  int frame = 0;
  for (auto _ : state) {
    const float t = static_cast<float>(++frame) * 0.05f;
    script.TouchMove(1, {200 + 100 * std::cos(t), 200 + 100 * std::sin(t)});
    script.TouchMove(2, {900 + 60 * std::sin(t), 300 + 40 * std::cos(t)});
    hud.world.Step(1.0 / 60);
  }
}
BENCHMARK(BM_TouchFrame)->ArgName("controls")->Arg(0)->Arg(1);

// Places the camera where the follow camera would, with no table, walls or target bookkeeping.
class DirectPose : public engine::Component {
 public:
  engine::GameObject* target = nullptr;
  void LateUpdate() override {
    const engine::Quat r = engine::Euler(50, 0, 0);
    transform().SetPositionAndRotation(target->transform().position() - r * engine::Vec3(0, 0, 1) * 16.f, r);
  }
};

void BM_CameraFrame(benchmark::State& state) {
  engine::World world;
  engine::WorldScope scope(world);
  world.Service<engine::Platform>().headless = true;
  engine::GameObject* target = world.CreateObject("Target");
  engine::GameObject* cam = world.CreateObject("Camera");
  cam->AddComponent<engine::Camera>();
  if (state.range(0) != 0) {
    auto* follow = cam->AddComponent<game::FollowCamera>();
    follow->target = target;
    follow->xRotation = 50;
    follow->zoomDistance = 16;
    follow->zoomByAspectRatio = true;
  } else {
    cam->AddComponent<DirectPose>()->target = target;
  }
  int frame = 0;
  for (auto _ : state) {
    target->transform().SetPosition({std::sin(static_cast<float>(++frame) * 0.01f) * 10, 0, 0});
    world.Step(1.0 / 60);
  }
}
BENCHMARK(BM_CameraFrame)->ArgName("follow")->Arg(0)->Arg(1);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;  // nanoseconds per iteration, by "name/arg"
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void PrintRatio(const char* what, const std::string& with, const std::string& without) const {
    auto a = times.find(with), b = times.find(without);
    if (a == times.end() || b == times.end()) return;
    std::printf("%s: %9.0f ns a frame against %9.0f ns, ratio %.2f\n", what, a->second, b->second,
                a->second / b->second);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRatio("touch controls", "BM_TouchFrame/controls:1", "BM_TouchFrame/controls:0");
  reporter.PrintRatio("follow camera ", "BM_CameraFrame/follow:1", "BM_CameraFrame/follow:0");
  benchmark::Shutdown();
  return 0;
}
