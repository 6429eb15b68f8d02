/*
 * Translates SDL events into the engine's input events and holds them until the next poll.
 * HandleEvent picks the handler for each SDL event; the handlers convert key codes, button numbers
 * and coordinates and append to queued_, which Poll then empties in arrival order. Pointer and
 * finger positions depend on the stored window size, so the size has to be known before they are
 * converted. HandleEvent looks it up from the event's window while no height is set, and window
 * events keep it current afterwards.
 */
#include "engine/input/SdlInputDevice.h"

#include <SDL.h>

namespace engine {

SdlInputDevice::SdlInputDevice(int windowWidth, int windowHeight) {
  SetWindowSize(windowWidth, windowHeight);
}

void SdlInputDevice::SetWindowSize(int width, int height) {
  // Sizes without area are ignored, so the last usable size stays in force for ToScreen. An
  // unchanged size queues no second event.
  if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
  width_ = width;
  height_ = height;
  queued_.push_back(InputEvent::ScreenResized(width, height));
}

// In a window 600 high, y 100 becomes 500. While the height is unknown y is only negated, which
// still makes up the larger value.
Vec2 SdlInputDevice::ToScreen(float x, float y) const {
  // SDL counts rows from the top; the game's screen space grows upwards from the bottom-left corner.
  return {x, height_ > 0 ? static_cast<float>(height_) - y : -y};
}

void SdlInputDevice::OnKey(int scancode, bool down, bool repeat) {
  if (repeat) return;  // held keys stay held; repeats are not new presses
  const KeyCode key = KeyFromScancode(scancode);
  // A key without a KeyCode is dropped here, so it never reaches the Input.
  if (key == KeyCode::None) return;
  queued_.push_back(down ? InputEvent::KeyDown(key) : InputEvent::KeyUp(key));
}

// The vertical motion changes sign along with the position: 5 rows down in SDL is a delta of -5.
void SdlInputDevice::OnMouseMotion(int x, int y, int dx, int dy) {
  queued_.push_back(InputEvent::MouseMotion(ToScreen(static_cast<float>(x), static_cast<float>(y)),
                                            Vec2(static_cast<float>(dx), -static_cast<float>(dy))));
}

// SDL numbers the middle button 2 and the right one 3, while MouseButtonKey wants right as 1 and
// middle as 2, so the buttons are mapped one by one. An unknown button stays -1, becomes None and
// is dropped. The extra motion event has a zero delta, so it sets the position without adding to
// the frame's motion.
void SdlInputDevice::OnMouseButton(int sdlButton, bool down, int x, int y) {
  int button = -1;
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      button = 0;
      break;
    case SDL_BUTTON_RIGHT:
      button = 1;
      break;
    case SDL_BUTTON_MIDDLE:
      button = 2;
      break;
    case SDL_BUTTON_X1:
      button = 3;
      break;
    case SDL_BUTTON_X2:
      button = 4;
      break;
    default:
      break;
  }
  const KeyCode key = MouseButtonKey(button);
  if (key == KeyCode::None) return;
  // The press happens where the pointer is; a motion event first keeps the position exact.
  queued_.push_back(
      InputEvent::MouseMotion(ToScreen(static_cast<float>(x), static_cast<float>(y)), Vec2(0, 0)));
  queued_.push_back(down ? InputEvent::KeyDown(key) : InputEvent::KeyUp(key));
}

// The vertical turn keeps its sign, as SDL too counts turns away from the user as positive.
void SdlInputDevice::OnMouseWheel(float dx, float dy) {
  queued_.push_back(InputEvent::MouseWheel({dx, dy}));
}

// The id mixes both numbers, so finger 5 gets 2000011 on touch device 2 but 1000008 on device 1.
void SdlInputDevice::OnFinger(FingerAction action, int64_t touchDevice, int64_t finger, float x, float y) {
  // Finger ids are only unique per touch device.
  const int64_t id = touchDevice * 1000003 + finger;
  // SDL gives finger positions as fractions of the window. At 800 by 600, (0.5, 0.25) is 400
  // across and 150 down, which ToScreen turns into (400, 450).
  const Vec2 pos = ToScreen(x * static_cast<float>(width_), y * static_cast<float>(height_));
  const auto type = action == FingerAction::Down ? InputEvent::Type::TouchDown
                    : action == FingerAction::Up ? InputEvent::Type::TouchUp
                                                 : InputEvent::Type::TouchMove;
  queued_.push_back(InputEvent::Touch(type, id, pos));
}

void SdlInputDevice::OnText(const char* utf8) {
  // Building a std::string from a null pointer is undefined, so null becomes empty text.
  queued_.push_back(InputEvent::TextTyped(utf8 ? utf8 : ""));
}

void SdlInputDevice::OnFocusLost() {
  queued_.push_back(InputEvent::FocusLost());
}

// Returns true for the kinds of event handled here, even if nothing was queued, as with a key
// repeat; false means the event was left alone.
bool SdlInputDevice::HandleEvent(const SDL_Event& e) {
  // Asks SDL for the window size only while no height is known. It has to run before the handler,
  // whose conversion uses that size; if the window id is unknown, the size stays unset.
  auto learnSize = [this](uint32_t windowId) {
    if (height_ > 0) return;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
      int width = 0, height = 0;
      SDL_GetWindowSize(w, &width, &height);
      SetWindowSize(width, height);
    }
  };
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN, e.key.repeat != 0);
      return true;
    case SDL_MOUSEMOTION:
      learnSize(e.motion.windowID);
      OnMouseMotion(e.motion.x, e.motion.y, e.motion.xrel, e.motion.yrel);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      learnSize(e.button.windowID);
      OnMouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
      return true;
    case SDL_MOUSEWHEEL:
      OnMouseWheel(e.wheel.preciseX, e.wheel.preciseY);
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      learnSize(e.tfinger.windowID);
      OnFinger(e.type == SDL_FINGERDOWN ? FingerAction::Down
               : e.type == SDL_FINGERUP ? FingerAction::Up
                                        : FingerAction::Move,
               static_cast<int64_t>(e.tfinger.touchId), static_cast<int64_t>(e.tfinger.fingerId), e.tfinger.x,
               e.tfinger.y);
      return true;
    case SDL_TEXTINPUT:
      OnText(e.text.text);
      return true;
    case SDL_WINDOWEVENT:
      // SDL can send both events for one resize; SetWindowSize drops the second because the size
      // is then unchanged.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        SetWindowSize(e.window.data1, e.window.data2);
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        OnFocusLost();
        return true;
      }
      return false;
    default:
      return false;
  }
}

// The frame number is not needed: whatever arrived since the last poll belongs to the frame about
// to run.
void SdlInputDevice::Poll(int64_t /*frame*/, std::vector<InputEvent>& out) {
  for (auto& e : queued_) out.push_back(std::move(e));
  queued_.clear();
}

// The ranges below rely on SDL and KeyCode listing these keys in the same order without gaps, so
// an offset carries over: SDL_SCANCODE_C is 2 after A and gives K::C. Reordering KeyCode would
// break them.
KeyCode SdlInputDevice::KeyFromScancode(int scancode) {
  using K = KeyCode;
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<K>(static_cast<int>(K::A) + (scancode - SDL_SCANCODE_A));
  // Zero is left to the switch, since SDL puts it after 9 while KeyCode puts Alpha0 before Alpha1.
  // The keypad digits differ in the same way.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<K>(static_cast<int>(K::Alpha1) + (scancode - SDL_SCANCODE_1));
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return static_cast<K>(static_cast<int>(K::F1) + (scancode - SDL_SCANCODE_F1));
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return static_cast<K>(static_cast<int>(K::Keypad1) + (scancode - SDL_SCANCODE_KP_1));
  switch (scancode) {
    case SDL_SCANCODE_0:
      return K::Alpha0;
    case SDL_SCANCODE_KP_0:
      return K::Keypad0;
    case SDL_SCANCODE_RETURN:
      return K::Return;
    case SDL_SCANCODE_ESCAPE:
      return K::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return K::Backspace;
    case SDL_SCANCODE_TAB:
      return K::Tab;
    case SDL_SCANCODE_SPACE:
      return K::Space;
    case SDL_SCANCODE_MINUS:
      return K::Minus;
    case SDL_SCANCODE_EQUALS:
      return K::Equals;
    case SDL_SCANCODE_LEFTBRACKET:
      return K::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return K::RightBracket;
    case SDL_SCANCODE_BACKSLASH:
      return K::Backslash;
    case SDL_SCANCODE_SEMICOLON:
      return K::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return K::Quote;
    case SDL_SCANCODE_GRAVE:
      return K::BackQuote;
    case SDL_SCANCODE_COMMA:
      return K::Comma;
    case SDL_SCANCODE_PERIOD:
      return K::Period;
    case SDL_SCANCODE_SLASH:
      return K::Slash;
    case SDL_SCANCODE_CAPSLOCK:
      return K::CapsLock;
    case SDL_SCANCODE_PRINTSCREEN:
      return K::Print;
    case SDL_SCANCODE_PAUSE:
      return K::Pause;
    case SDL_SCANCODE_INSERT:
      return K::Insert;
    case SDL_SCANCODE_HOME:
      return K::Home;
    case SDL_SCANCODE_PAGEUP:
      return K::PageUp;
    case SDL_SCANCODE_DELETE:
      return K::Delete;
    case SDL_SCANCODE_END:
      return K::End;
    case SDL_SCANCODE_PAGEDOWN:
      return K::PageDown;
    case SDL_SCANCODE_RIGHT:
      return K::RightArrow;
    case SDL_SCANCODE_LEFT:
      return K::LeftArrow;
    case SDL_SCANCODE_DOWN:
      return K::DownArrow;
    case SDL_SCANCODE_UP:
      return K::UpArrow;
    case SDL_SCANCODE_KP_DIVIDE:
      return K::KeypadDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
      return K::KeypadMultiply;
    case SDL_SCANCODE_KP_MINUS:
      return K::KeypadMinus;
    case SDL_SCANCODE_KP_PLUS:
      return K::KeypadPlus;
    case SDL_SCANCODE_KP_ENTER:
      return K::KeypadEnter;
    case SDL_SCANCODE_KP_PERIOD:
      return K::KeypadPeriod;
    case SDL_SCANCODE_LCTRL:
      return K::LeftControl;
    case SDL_SCANCODE_LSHIFT:
      return K::LeftShift;
    case SDL_SCANCODE_LALT:
      return K::LeftAlt;
    case SDL_SCANCODE_LGUI:
      return K::LeftCommand;
    case SDL_SCANCODE_RCTRL:
      return K::RightControl;
    case SDL_SCANCODE_RSHIFT:
      return K::RightShift;
    case SDL_SCANCODE_RALT:
      return K::RightAlt;
    case SDL_SCANCODE_RGUI:
      return K::RightCommand;
    default:
      return K::None;
  }
}

}  // namespace engine
