// The game without a window: null rendering and audio, a virtual clock stepped as fast as the CPU
// allows, progress lines while it runs.
#include "AppOptions.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/economy/ScriptedAdProvider.h"

namespace {
// One frame is a sixtieth of a second on the virtual clock, so the 600 default frames make ten
// seconds of game time.
constexpr double FRAME_DELTA = 1.0 / 60.0;
constexpr long DEFAULT_FRAMES = 600;
}  // namespace

// Returns 1 when set-up, the scripted ads or the start scene fail, and 0 once the loop has run out
// of frames or the World asked to quit.
int RunHeadless(const AppOptions& opt) {
  engine::World world;
  game::ClientOptions client = opt.client;
  client.headless = true;
  if (!game::SetUpClient(world, client)) return 1;
  if (!opt.ads.empty() && !game::UseScriptedAds(world, opt.ads)) return 1;
  const std::string first = StartScene(world, opt);
  if (first.empty() || !world.LoadScene(first)) {
    engine::Log::Error("the start scene \"{}\" did not load", first);
    return 1;
  }
  // Has to follow LoadScene, because the room manager it looks up belongs to the loaded scene.
  ConnectOnStart(world, opt);
  const long frames = opt.frames < 0 ? DEFAULT_FRAMES : opt.frames;
  engine::Log::Info("headless run: scene {}, {} frames, seed {}", first, frames, client.seed);
  // About ten progress lines per run: 600 frames log every 60th. Below 10 frames the division
  // would give 0 and the modulo below would divide by zero, hence 1.
  const long progressEvery = frames >= 10 ? frames / 10 : 1;
  for (long i = 0; i < frames && !world.quitRequested(); ++i) {
    world.Step(FRAME_DELTA);
    if ((i + 1) % progressEvery == 0 || i + 1 == frames)
      engine::Log::Info("frame {}/{} time {:.2f}s scene {} objects {}", i + 1, frames, world.time().time(),
                        world.activeScene(), world.objectCount());
  }
  QuitWithGoodbye(world);
  engine::Log::Info("headless run finished after {} frames", world.time().frameCount());
  return 0;
}
