/*
 * Collects scripted events and hands them over when polled, scheduled ones first, then those
 * queued for the next frame. It tracks its own pointer so that moves carry both position and
 * delta.
 */
#include "engine/input/ScriptedInputDevice.h"

namespace engine {

void ScriptedInputDevice::Tap(KeyCode key) {
  Press(key);
  Release(key);
}

void ScriptedInputDevice::MoveMouseTo(Vec2 position) {
  Push(InputEvent::MouseMotion(position, position - pointer_));
  pointer_ = position;
}

void ScriptedInputDevice::MoveMouseBy(Vec2 delta) {
  pointer_ += delta;
  Push(InputEvent::MouseMotion(pointer_, delta));
}

void ScriptedInputDevice::Clear() {
  queued_.clear();
  scheduled_.clear();
}

void ScriptedInputDevice::Poll(int64_t frame, std::vector<InputEvent>& out) {
  const size_t first = out.size();
  // Takes in every frame up to and including this one, so events of skipped frames still arrive.
  auto end = scheduled_.upper_bound(frame);
  for (auto it = scheduled_.begin(); it != end; ++it) out.push_back(std::move(it->second));
  scheduled_.erase(scheduled_.begin(), end);
  for (auto& e : queued_) out.push_back(std::move(e));
  queued_.clear();
  // Starts at `first`, as out may already hold other devices' events.
  delivered_.assign(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  deliveredFrame_ = frame;
}

const std::vector<InputEvent>& ScriptedInputDevice::DeliveredIn(int64_t frame) const {
  static const std::vector<InputEvent> none;
  return frame == deliveredFrame_ ? delivered_ : none;
}

}  // namespace engine
