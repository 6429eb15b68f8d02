#pragma once
// The one place gameplay reads input: named axes and buttons with the same calls on every platform.
// On touch devices (or with useMobileInputOnNonMobile) the on-screen controls write simulated axes and
// buttons here and readers get those; elsewhere reads go to the runtime's keyboard, mouse and named
// axes, with the extra key bindings of InputSettingManager. Reads never fail: unknown names give 0 or
// false. The state belongs to the current runtime (World); outside any runtime reads give 0 or false
// and writes do nothing.
//
// While a text field is being edited (the chat, a name) every button reads up and every axis but the
// mouse's reads 0, so typing never also moves or fires.
//
// Edges of simulated buttons are seen one frame late on purpose: a press made during frame N reads as
// GetButtonDown during frame N + 1 only, whatever order the control and its readers run in.
#include <map>
#include <string>
#include <string_view>

#include "engine/math/Math.h"

namespace engine {
class World;
}

namespace game {

class InputManager {
 public:
  struct SimulateButton {
    // -5 never equals "this frame - 1", so a new entry shows no edge.
    int lastPressedFrame = -5;
    int releasedFrame = -5;
    bool Pressed = false;
  };
  struct SimulateAxis {
    float Value = 0;
  };
  // What the runtime holds for the manager: entries are created on first write and never removed.
  struct State {
    std::map<std::string, SimulateButton, std::less<>> simulateInputs;
    std::map<std::string, SimulateAxis, std::less<>> simulateAxis;
    bool useMobileInputOnNonMobile = false;
  };

  // The current runtime's state, or nullptr outside one.
  static State* CurrentState();
  static bool useMobileInputOnNonMobile();
  static void SetUseMobileInputOnNonMobile(bool value);
  // Whether reads use the simulated values now (a mobile platform, or the override).
  static bool UsesSimulatedInput();
  // Whether the player is typing into a text field of the current runtime's screens.
  static bool IsTyping();

  static float GetAxis(std::string_view name, bool raw);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static void SetButtonDown(std::string_view name);
  static void SetButtonUp(std::string_view name);
  static void SetAxis(std::string_view name, float value);
  static void SetAxisPositive(std::string_view name) { SetAxis(name, 1.f); }
  static void SetAxisNegative(std::string_view name) { SetAxis(name, -1.f); }
  static void SetAxisZero(std::string_view name) { SetAxis(name, 0.f); }
  // The pointer in screen pixels from the bottom-left corner.
  static engine::Vec3 MousePosition();
  static bool HasInputSetting(std::string_view keyName);
};

}  // namespace game
