/*
 * Turns window events into pointer inputs, typed text and key presses for the event system. Handle
 * does this the same way whether the window's subscription or a caller invokes it. It shares the
 * set of held pointer ids with Cancel, and that set decides which releases, cancels and touch
 * moves are passed on.
 */
#include "engine/ui/WindowPointerFeed.h"

#include "engine/platform/Window.h"
#include "engine/ui/EventSystem.h"

namespace engine {

WindowPointerFeed::WindowPointerFeed(Window& window, EventSystem& events)
    : events_(events), subscription_(window.onEvent.Subscribe([this](const WindowEvent& e) { Handle(e); })) {}

WindowPointerFeed::WindowPointerFeed(EventSystem& events) : events_(events) {}

void WindowPointerFeed::Cancel(int pointerId) {
  if (pressed_.erase(pointerId)) events_.Push(PointerInput::Cancel(pointerId));
}

void WindowPointerFeed::Handle(const WindowEvent& e) {
  using K = WindowEvent::Kind;
  switch (e.kind) {
    case K::MouseDown: {
      // Button 0 becomes -1 and button 2 becomes -3, so mouse ids stay clear of finger indices,
      // which start at 0.
      const int id = -1 - e.button;
      mouse_ = e.position;
      pressed_.insert(id);
      events_.Push(PointerInput::Down(id, e.position));
      break;
    }
    case K::MouseUp: {
      const int id = -1 - e.button;
      mouse_ = e.position;
      // erase answers 0 for an id not held, so a release arriving after Cancel or a focus loss
      // sends no second ending.
      if (pressed_.erase(id)) events_.Push(PointerInput::Up(id, e.position));
      break;
    }
    case K::MouseMove:
      mouse_ = e.position;
      // The left button's pointer also carries the hover; other held buttons drag along.
      events_.Push(PointerInput::Move(-1, e.position));
      for (int id : pressed_)
        if (id < -1) events_.Push(PointerInput::Move(id, e.position));
      break;
    case K::MouseWheel:
      events_.Push(PointerInput::Scroll(-1, e.position, e.delta));
      break;
    case K::TouchDown:
      pressed_.insert(e.fingerIndex);
      events_.Push(PointerInput::Down(e.fingerIndex, e.position));
      break;
    case K::TouchMove:
      // Once a touch has been cancelled, its remaining moves are dropped.
      if (pressed_.count(e.fingerIndex)) events_.Push(PointerInput::Move(e.fingerIndex, e.position));
      break;
    case K::TouchUp:
      if (pressed_.erase(e.fingerIndex)) events_.Push(PointerInput::Up(e.fingerIndex, e.position));
      break;
    case K::TextInput:
      events_.TypeText(e.text);
      break;
    case K::KeyDown:
      if (e.key != Key::Unknown) events_.PressKey(e.key);
      break;
    case K::FocusLost:
      for (int id : pressed_) events_.Push(PointerInput::Cancel(id));
      pressed_.clear();
      break;
    default:
      break;
  }
}

}  // namespace engine
