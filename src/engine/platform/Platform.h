#pragma once
// What kind of machine the runtime plays on. `headless` means there is no graphics device (no window,
// null rendering and audio); `mobile` makes the game behave as on a touch phone (set by --touch or the
// "mobile" setting) even on a desktop.
#include <string>

namespace engine {

struct Platform {
  bool headless = true;
  bool mobile = false;
  // Directory of authored content (content/ of the repository unless told otherwise).
  std::string contentDir;
  // Where this profile's stored data lives ("" until the app decides).
  std::string dataDir;
};

}  // namespace engine
