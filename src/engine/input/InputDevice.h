#pragma once
// A source of input events (the SDL window, a script for tests and bots). The runtime's Input service
// polls every device it holds once at the start of each frame, before any fixed step or Update.
#include <cstdint>
#include <vector>

#include "engine/input/InputEvent.h"

namespace engine {

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // Appends the events that belong to frame `frame` (the runtime's frame number about to run).
  virtual void Poll(int64_t frame, std::vector<InputEvent>& out) = 0;
};

}  // namespace engine
