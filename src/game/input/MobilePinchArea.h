#pragma once
// A screen area that turns two fingers pinching into the named axis ("Mouse ScrollWheel" by default,
// the camera's zoom): the change of their distance this frame times the sensitivity, the frame time
// and 100, positive as the fingers close and negative as they spread. It takes only fingers that touch
// nothing but the area and hold no stick; with the mouse, the right button pinches about the screen's
// corner (the pointer and its mirror image through the origin). Disabling it writes 0.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Touch.h"
#include "engine/ui/PointerEvents.h"
#include "game/input/IMobileInputArea.h"

namespace game {

class MobilePinchArea : public engine::Component, public IMobileInputArea {
 public:
  std::string axisName = "Mouse ScrollWheel";
  float sensitivity = 1;

  bool IsZooming() const { return isZooming_; }

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnDisable() override;

  void OnPointerDown(engine::Vec2 position1, engine::Vec2 position2);
  void OnPointerUp();

 private:
  void UpdateTouches();
  void UpdateMouse();
  void Zoom(float previousDistance, float currentDistance);

  bool isZooming_ = false;
  engine::Vec2 previousTouchPosition1_{0, 0};
  engine::Vec2 previousTouchPosition2_{0, 0};
  std::vector<engine::Touch> accepted_;
};

}  // namespace game
