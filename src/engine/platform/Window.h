#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, reached as
// world.Service<engine::Window>(). A headless runtime never opens it; its size is then a virtual
// screen (1280 x 720 unless set) so layout, cameras and hit tests still have a screen to work on.
// Positions in events are window pixels with the origin at the bottom-left corner.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Math.h"

union SDL_Event;

namespace engine {

// Keys the engine itself reacts to (text editing, fullscreen); any other key arrives as Unknown with
// its name.
enum class Key {
  Unknown,
  Backspace,
  Delete,
  Return,
  Escape,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Space,
  F11
};

struct WindowEvent {
  enum class Kind {
    Quit,
    Resized,
    MouseDown,
    MouseUp,
    MouseMove,
    MouseWheel,
    TouchDown,
    TouchUp,
    TouchMove,
    KeyDown,
    KeyUp,
    TextInput,
    FocusLost,
    FocusGained,
  };
  Kind kind = Kind::Quit;
  Vec2 position{0, 0};  // pointer position (mouse, touch)
  Vec2 delta{0, 0};     // touch movement or wheel steps
  int button = 0;       // mouse: 0 left, 1 right, 2 middle
  int fingerIndex = 0;  // touch: a small index, the lowest free one when the finger landed
  Key key = Key::Unknown;
  std::string keyName;  // the platform's name of the key ("A", "Left Shift")
  bool repeat = false;
  std::string text;  // TextInput: UTF-8
};

struct WindowSettings {
  std::string title = "Arena";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool hidden = false;  // no visible window (screenshots, benchmarks); it still renders
  bool vsync = true;
  bool resizable = true;
};

class Window {
 public:
  static constexpr int DEFAULT_WIDTH = 1280;
  static constexpr int DEFAULT_HEIGHT = 720;

  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and makes its GL context current; answers false with the reason when the
  // platform has no display or no OpenGL 3.3 core.
  bool Open(const WindowSettings& settings, std::string& error);
  // Raises onClosing (while the GL context still exists, so its users can let go of what they hold
  // on the graphics device), then closes. Destroying the Window closes it.
  void Close();
  Event<> onClosing;
  bool isOpen() const;

  // Drawable size in pixels (the virtual screen while closed).
  int width() const { return width_; }
  int height() const { return height_; }
  float aspect() const {
    return height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.f;
  }
  // Resizes the window, or the virtual screen while closed; sizes below 1 are refused.
  void SetSize(int width, int height);

  bool fullscreen() const { return fullscreen_; }
  void SetFullscreen(bool on);
  void ToggleFullscreen() { SetFullscreen(!fullscreen_); }

  // Reads the platform's pending events and raises, for each in order, onPlatformEvent with the raw
  // event (for input devices that read the platform's own events) and then onEvent with our form of
  // it. A Quit event (the window's close button) also sets closeRequested(). Resized events update
  // the size first.
  void PumpEvents();
  bool closeRequested() const { return closeRequested_; }
  Event<const WindowEvent&> onEvent;
  Event<const SDL_Event&> onPlatformEvent;

  // Shows what was drawn this frame.
  void Present();
  // RGBA8 rows from top to bottom of what has been drawn into the window since the last Present.
  bool ReadPixels(std::vector<uint8_t>& rgba) const;

  // Text entry (on-screen keyboards on touch devices); the event system turns it on while an input
  // field has focus.
  void SetTextInput(bool on);

  // Human-readable OpenGL version and renderer ("" while closed).
  std::string glDescription() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_ = DEFAULT_WIDTH;
  int height_ = DEFAULT_HEIGHT;
  bool fullscreen_ = false;
  bool closeRequested_ = false;
};

}  // namespace engine
