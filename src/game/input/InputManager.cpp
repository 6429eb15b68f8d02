/*
 * Answers reads of named axes and buttons from one of two sources, chosen on each call, and stores
 * what the on-screen controls write. Every public function works on the current world, so nothing
 * is cached here between calls. Button and axis reads pass the typing check first, then go either
 * to the simulated maps or to the engine's input, where bound keys are tried before the engine's
 * own button of that name. Writes skip both checks and go straight to the simulated maps.
 */
#include "game/input/InputManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"
#include "game/input/InputSettingManager.h"

namespace game {

namespace {

engine::World* CurrentWorld() {
  return engine::World::Current();
}

int FrameNumber(engine::World& w) {
  return static_cast<int>(w.time().frameCount());
}

bool Simulated(engine::World& w) {
  auto& state = w.Service<InputManager::State>();
  return state.useMobileInputOnNonMobile || w.Service<engine::Platform>().mobile;
}

// The keys bound to `name` by the live InputSettingManager, or nullptr.
const std::set<engine::KeyCode>* BoundKeys(std::string_view name) {
  auto* manager = InputSettingManager::Singleton();
  if (!manager) return nullptr;
  auto it = manager->Settings.find(name);
  // The pointer leads into the manager's own map, so use it at once and do not store it.
  return it == manager->Settings.end() ? nullptr : &it->second;
}

}  // namespace

InputManager::State* InputManager::CurrentState() {
  engine::World* w = CurrentWorld();
  return w ? &w->Service<State>() : nullptr;
}

bool InputManager::useMobileInputOnNonMobile() {
  State* s = CurrentState();
  return s && s->useMobileInputOnNonMobile;
}

void InputManager::SetUseMobileInputOnNonMobile(bool value) {
  if (State* s = CurrentState()) s->useMobileInputOnNonMobile = value;
}

bool InputManager::UsesSimulatedInput() {
  engine::World* w = CurrentWorld();
  return w && Simulated(*w);
}

bool InputManager::IsTyping() {
  engine::World* w = CurrentWorld();
  const auto* events = w ? w->FindService<engine::EventSystem>() : nullptr;
  return events && events->isEditingText();
}

float InputManager::GetAxis(std::string_view name, bool raw) {
  engine::World* w = CurrentWorld();
  if (!w) return 0;
  // Keys typed into a text field (the chat, a name) must not also walk, jump or shoot; the mouse axes stay.
  if (name.substr(0, 5) != "Mouse" && IsTyping()) return 0;
  // Checked after typing, so simulated axes other than the mouse's also read 0 while a text field
  // is edited.
  if (Simulated(*w)) {
    auto& axes = w->Service<State>().simulateAxis;
    auto it = axes.find(name);
    if (it == axes.end()) return 0;
    const float v = it->second.Value;
    if (!raw) return v;
    // Only the sign is left: 0.3 gives 1, -0.2 gives -1 and 0 stays 0.
    return v > 0 ? 1.f : (v < 0 ? -1.f : 0.f);
  }
  auto& input = w->Service<engine::Input>();
  return raw ? input.GetAxisRaw(name) : input.GetAxis(name);
}

bool InputManager::GetButton(std::string_view name) {
  engine::World* w = CurrentWorld();
  if (!w) return false;
  if (IsTyping()) return false;
  if (Simulated(*w)) {
    auto& buttons = w->Service<State>().simulateInputs;
    auto it = buttons.find(name);
    return it != buttons.end() && it->second.Pressed;
  }
  auto& input = w->Service<engine::Input>();
  // Bound keys add to the engine's button: either one is enough, and without a binding the engine
  // alone decides.
  if (const auto* keys = BoundKeys(name))
    if (std::any_of(keys->begin(), keys->end(), [&](engine::KeyCode k) { return input.GetKey(k); }))
      return true;
  return input.GetButton(name);
}

bool InputManager::GetButtonDown(std::string_view name) {
  engine::World* w = CurrentWorld();
  if (!w) return false;
  if (IsTyping()) return false;
  if (Simulated(*w)) {
    auto& buttons = w->Service<State>().simulateInputs;
    auto it = buttons.find(name);
    // A press stamped in frame 10 reads true in frame 11 only. The stamp is tested rather than
    // Pressed, so a press released within the same frame still shows its down edge.
    return it != buttons.end() && it->second.lastPressedFrame == FrameNumber(*w) - 1;
  }
  auto& input = w->Service<engine::Input>();
  if (const auto* keys = BoundKeys(name))
    if (std::any_of(keys->begin(), keys->end(), [&](engine::KeyCode k) { return input.GetKeyDown(k); }))
      return true;
  return input.GetButtonDown(name);
}

bool InputManager::GetButtonUp(std::string_view name) {
  engine::World* w = CurrentWorld();
  if (!w) return false;
  if (IsTyping()) return false;
  if (Simulated(*w)) {
    auto& buttons = w->Service<State>().simulateInputs;
    auto it = buttons.find(name);
    return it != buttons.end() && it->second.releasedFrame == FrameNumber(*w) - 1;
  }
  auto& input = w->Service<engine::Input>();
  if (const auto* keys = BoundKeys(name))
    if (std::any_of(keys->begin(), keys->end(), [&](engine::KeyCode k) { return input.GetKeyUp(k); }))
      return true;
  return input.GetButtonUp(name);
}

void InputManager::SetButtonDown(std::string_view name) {
  engine::World* w = CurrentWorld();
  if (!w) return;
  auto& buttons = w->Service<State>().simulateInputs;
  auto it = buttons.try_emplace(std::string(name)).first;
  // Holding a control keeps it pressed without repeating the down edge.
  if (it->second.Pressed) return;
  it->second.Pressed = true;
  it->second.lastPressedFrame = FrameNumber(*w);
}

void InputManager::SetButtonUp(std::string_view name) {
  engine::World* w = CurrentWorld();
  if (!w) return;
  auto& buttons = w->Service<State>().simulateInputs;
  auto it = buttons.try_emplace(std::string(name)).first;
  it->second.Pressed = false;
  // lastPressedFrame stays as it is: a tap pressed and released in frame 10 shows both edges in
  // frame 11, while GetButton reads false.
  it->second.releasedFrame = FrameNumber(*w);
}

void InputManager::SetAxis(std::string_view name, float value) {
  engine::World* w = CurrentWorld();
  if (!w) return;
  // The value is stored unclamped and holds until the next write, so a control has to write 0
  // itself when it is let go.
  w->Service<State>().simulateAxis[std::string(name)].Value = value;
}

engine::Vec3 InputManager::MousePosition() {
  engine::World* w = CurrentWorld();
  // Comes from the engine even while axes and buttons are simulated.
  return w ? w->Service<engine::Input>().mousePosition() : engine::Vec3(0, 0, 0);
}

bool InputManager::HasInputSetting(std::string_view keyName) {
  return BoundKeys(keyName) != nullptr;
}

}  // namespace game
