#pragma once
// Marks the on-screen controls (joysticks, buttons, toggles, swipe and pinch areas), so other code can
// tell a touch on a control from a touch on the rest of the screen.
namespace game {

class IMobileInputArea {
 public:
  virtual ~IMobileInputArea() = default;
};

}  // namespace game
