#pragma once
// Keyboard, mouse and touches of an SDL window. The window's event loop owns SDL_PollEvent and hands
// every event it polls to HandleEvent between frames, on the main thread; the runtime's Input polls
// the queued events at the start of the next frame:
//
//   auto sdlInput = std::make_shared<engine::SdlInputDevice>();
//   world.Service<engine::Input>().AddDevice(sdlInput);
//   while (SDL_PollEvent(&e)) { ...; sdlInput->HandleEvent(e); }
//   world.Step(dt);
//
// Keys are read by physical position (scancodes), so the movement keys sit in the same place on every
// layout. Positions are turned into pixels from the bottom-left corner of the window; the window's
// size comes from the constructor, resize events, or (when unknown) the window of the first pointer
// event.
#include <cstdint>
#include <vector>

#include "engine/input/InputDevice.h"

union SDL_Event;

namespace engine {

class SdlInputDevice : public InputDevice {
 public:
  explicit SdlInputDevice(int windowWidth = 0, int windowHeight = 0);

  // Queues the input the event carries; answers false for events that are not input (quit, expose...).
  bool HandleEvent(const SDL_Event& event);
  // The window's size in the coordinates of its mouse events.
  void SetWindowSize(int width, int height);

  // What HandleEvent does with each kind of event, in SDL's own units: scancodes, window
  // coordinates from the top-left corner, SDL button numbers (1 left, 2 middle, 3 right, 4 and 5
  // side), finger positions as fractions of the window.
  void OnKey(int scancode, bool down, bool repeat);
  void OnMouseMotion(int x, int y, int dx, int dy);
  void OnMouseButton(int sdlButton, bool down, int x, int y);
  void OnMouseWheel(float dx, float dy);
  enum class FingerAction { Down, Move, Up };
  void OnFinger(FingerAction action, int64_t touchDevice, int64_t finger, float x, float y);
  void OnText(const char* utf8);
  void OnFocusLost();

  void Poll(int64_t frame, std::vector<InputEvent>& out) override;

  // The key at an SDL scancode; None for keys the game does not name.
  static KeyCode KeyFromScancode(int scancode);

 private:
  Vec2 ToScreen(float x, float y) const;

  std::vector<InputEvent> queued_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace engine
