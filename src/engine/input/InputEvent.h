#pragma once
// What input devices report between frames. The runtime's Input service applies a frame's events, in
// order, at the start of that frame. Positions are in screen pixels from the bottom-left corner of the
// window, +Y up.
#include <cstdint>
#include <string>

#include "engine/input/KeyCode.h"
#include "engine/math/Math.h"

namespace engine {

struct InputEvent {
  enum class Type {
    KeyDown,      // `key` (keys and mouse buttons) went down
    KeyUp,        // `key` went up
    MouseMotion,  // the pointer moved by `delta` to `position`
    MouseWheel,   // the wheel turned by `delta` (y > 0: away from the player)
    TouchDown,    // finger `touchId` touched at `position`
    TouchMove,    // finger `touchId` moved to `position`
    TouchUp,      // finger `touchId` lifted at `position`
    TouchCancel,  // the system took finger `touchId` away
    Text,         // `text` (UTF-8) was typed
    ScreenSize,   // the window is now `position.x` by `position.y` pixels
    FocusLost,    // the window lost the keyboard: every held key and finger is let go
  };

  Type type = Type::KeyDown;
  KeyCode key = KeyCode::None;
  Vec2 position{0, 0};
  Vec2 delta{0, 0};
  int64_t touchId = 0;
  std::string text;

  static InputEvent Make(Type type) {
    InputEvent e;
    e.type = type;
    return e;
  }
  static InputEvent KeyDown(KeyCode k) { return WithKey(Type::KeyDown, k); }
  static InputEvent KeyUp(KeyCode k) { return WithKey(Type::KeyUp, k); }
  static InputEvent MouseMotion(Vec2 position, Vec2 delta) {
    InputEvent e = Make(Type::MouseMotion);
    e.position = position;
    e.delta = delta;
    return e;
  }
  static InputEvent MouseWheel(Vec2 delta) {
    InputEvent e = Make(Type::MouseWheel);
    e.delta = delta;
    return e;
  }
  static InputEvent Touch(Type type, int64_t id, Vec2 position) {
    InputEvent e = Make(type);
    e.touchId = id;
    e.position = position;
    return e;
  }
  static InputEvent TextTyped(std::string text) {
    InputEvent e = Make(Type::Text);
    e.text = std::move(text);
    return e;
  }
  static InputEvent ScreenResized(int width, int height) {
    InputEvent e = Make(Type::ScreenSize);
    e.position = Vec2(static_cast<float>(width), static_cast<float>(height));
    return e;
  }
  static InputEvent FocusLost() { return Make(Type::FocusLost); }

 private:
  static InputEvent WithKey(Type type, KeyCode k) {
    InputEvent e = Make(type);
    e.key = k;
    return e;
  }
};

}  // namespace engine
