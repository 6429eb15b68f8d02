#pragma once
// Feeds the event system from a window: mouse buttons become pointers -1 (left), -2 (right) and -3
// (middle), each finger its own pointer 0, 1, ...; the wheel scrolls under the mouse; typing and the
// editing keys go to the selection. Losing the window's focus cancels every pressed pointer, so no
// press is left hanging.
#include <set>

#include "engine/core/Event.h"
#include "engine/math/Math.h"

namespace engine {

class EventSystem;
class Window;
struct WindowEvent;

class WindowPointerFeed {
 public:
  WindowPointerFeed(Window& window, EventSystem& events);
  // A feed that hears no window: its events come only through Handle (scripted input).
  explicit WindowPointerFeed(EventSystem& events);
  WindowPointerFeed(const WindowPointerFeed&) = delete;
  WindowPointerFeed& operator=(const WindowPointerFeed&) = delete;

  // What one window event becomes (also for tests, without a window).
  void Handle(const WindowEvent& e);
  // Lets go of one pressed pointer without a click (a touch the system took away).
  void Cancel(int pointerId);

 private:
  EventSystem& events_;
  Subscription subscription_;
  std::set<int> pressed_;  // pointer ids held down
  Vec2 mouse_{0, 0};
};

}  // namespace engine
