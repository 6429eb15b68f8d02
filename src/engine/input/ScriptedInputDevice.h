#pragma once
// Input from a script instead of hardware, for tests, headless runs and bots. Calls queue events for
// the next frame the runtime runs; At(frame, ...) holds an event back until that frame (or the first
// frame after it, if the runtime skipped past). Get the runtime's own with Input::Scripted().
//
// Its mouse, mouse buttons, wheel, touches, typing and editing keys also reach the UI's event system
// in the same frame, exactly as the window's do (see engine/ui/ScriptedPointerFeed.h), so tests and
// bots press buttons, drag sliders and joysticks and swipe without a window.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/input/InputDevice.h"

namespace engine {

class ScriptedInputDevice : public InputDevice {
 public:
  void Press(KeyCode key) { Push(InputEvent::KeyDown(key)); }
  void Release(KeyCode key) { Push(InputEvent::KeyUp(key)); }
  // Down and up within one frame: that frame sees both edges and the key not held.
  void Tap(KeyCode key);
  void MoveMouseTo(Vec2 position);
  void MoveMouseBy(Vec2 delta);
  void Scroll(float notches) { Push(InputEvent::MouseWheel({0, notches})); }
  void TouchBegin(int64_t id, Vec2 position) {
    Push(InputEvent::Touch(InputEvent::Type::TouchDown, id, position));
  }
  void TouchMove(int64_t id, Vec2 position) {
    Push(InputEvent::Touch(InputEvent::Type::TouchMove, id, position));
  }
  void TouchEnd(int64_t id, Vec2 position) {
    Push(InputEvent::Touch(InputEvent::Type::TouchUp, id, position));
  }
  void Type(std::string text) { Push(InputEvent::TextTyped(std::move(text))); }

  void Push(InputEvent event) { queued_.push_back(std::move(event)); }
  void At(int64_t frame, InputEvent event) { scheduled_.emplace(frame, std::move(event)); }
  // Forgets everything not yet delivered.
  void Clear();
  size_t pendingCount() const { return queued_.size() + scheduled_.size(); }

  void Poll(int64_t frame, std::vector<InputEvent>& out) override;
  // The events handed out by the poll of `frame` (empty for any other frame).
  const std::vector<InputEvent>& DeliveredIn(int64_t frame) const;

 private:
  std::vector<InputEvent> queued_;
  std::multimap<int64_t, InputEvent> scheduled_;  // same-frame events keep the order they were added
  Vec2 pointer_{0, 0};
  std::vector<InputEvent> delivered_;
  int64_t deliveredFrame_ = -1;
};

}  // namespace engine
