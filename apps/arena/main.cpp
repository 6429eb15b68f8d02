// arena: the game client. In a window by default; --headless runs the same game with no window on a
// virtual clock, as fast as the CPU allows.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

namespace {

struct Options {
  bool headless = false;
  bool touch = false;
  long frames = -1;
  unsigned seed = 1;
};

// Stands in for the menu until content provides the build's scenes.
void RegisterBuiltInScenes(engine::World& world) {
  world.RegisterScene("Boot", [](engine::World& w, std::string&) {
    w.CreateObject("Main Camera");
    return true;
  });
  world.SetBuildOrder({"Boot"});
}

int RunHeadless(const Options& opt) {
  engine::World world;
  auto& platform = world.Service<engine::Platform>();
  platform.headless = true;
  platform.mobile = opt.touch;
  world.random().Seed(opt.seed);
  RegisterBuiltInScenes(world);
  const std::string first = world.FirstScene();
  if (first.empty() || !world.LoadScene(first)) {
    engine::Log::Error("no first scene to start");
    return 1;
  }
  const long frames = opt.frames < 0 ? 600 : opt.frames;
  engine::Log::Info("headless run: scene {}, {} frames, seed {}", first, frames, opt.seed);
  const long progressEvery = frames >= 10 ? frames / 10 : 1;
  for (long i = 0; i < frames && !world.quitRequested(); ++i) {
    world.Step(1.0 / 60.0);
    if ((i + 1) % progressEvery == 0 || i + 1 == frames)
      engine::Log::Info("frame {}/{} time {:.2f}s objects {}", i + 1, frames, world.time().time(),
                        world.objectCount());
  }
  world.Quit();
  engine::Log::Info("headless run finished after {} frames", world.time().frameCount());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Arena: an online arena action game"};
  Options opt;
  app.set_version_flag("--version", std::string("arena ") + ARENA_VERSION);
  app.add_flag("--headless", opt.headless, "Run without a window on a virtual clock");
  app.add_flag("--touch", opt.touch, "Behave as on a touch phone");
  app.add_option("--frames", opt.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--seed", opt.seed, "Seed of the random source (a run with the same seed repeats exactly)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "arena: %s\nRun with --help for the options.\n", e.what());
    return 2;
  }
  if (!opt.headless) {
    engine::Log::Info("no window support in this build yet; running headless");
  }
  return RunHeadless(opt);
}
