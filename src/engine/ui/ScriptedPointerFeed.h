#pragma once
// Turns the scripted input device's events into the window events they stand for and hands them to a
// WindowPointerFeed, so scripted input reaches the event system by the very path the window's does:
// mouse buttons 0, 1, 2 press pointers -1, -2, -3 at the last mouse position, each scripted touch
// becomes the lowest free finger index (as the window numbers fingers), the wheel scrolls under the
// mouse, typed text and the editing keys go to the selection, and a lost focus cancels every press.
// The event system runs one for the runtime's scripted device at the start of every frame.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/input/InputEvent.h"
#include "engine/ui/WindowPointerFeed.h"

namespace engine {

class ScriptedPointerFeed {
 public:
  explicit ScriptedPointerFeed(EventSystem& events) : feed_(events) {}

  void Handle(const InputEvent& e);
  void Handle(const std::vector<InputEvent>& events) {
    for (const auto& e : events) Handle(e);
  }

 private:
  int FingerOf(int64_t touchId, bool claim);

  WindowPointerFeed feed_;
  std::map<int64_t, int> fingers_;  // scripted touch id → finger index while it touches
  Vec2 mouse_{0, 0};
};

}  // namespace engine
