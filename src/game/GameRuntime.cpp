#include "game/GameRuntime.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

namespace game {

std::string DefaultContentDir() {
  if (const char* env = std::getenv("ARENA_CONTENT_DIR"); env && *env) return env;
  return ARENA_CONTENT_DIR;
}

bool SetUpClient(engine::World& world, const ClientOptions& options) {
  auto& platform = world.Service<engine::Platform>();
  platform.headless = options.headless;
  platform.mobile = options.mobile;
  platform.contentDir = options.contentDir.empty() ? DefaultContentDir() : options.contentDir;
  platform.dataDir = options.dataDir;
  world.random().Seed(options.seed);

  // Stands in for the menu until content provides the build's scenes.
  world.RegisterScene("Boot", [](engine::World& w, std::string&) {
    w.CreateObject("Main Camera");
    return true;
  });
  world.SetBuildOrder({"Boot"});
  return true;
}

}  // namespace game
