// The game in a window.
#include "AppOptions.h"
#include "engine/core/Log.h"

int RunWindow(const AppOptions& opt) {
  engine::Log::Warning("this build has no window support yet; running headless");
  return RunHeadless(opt);
}
