#pragma once
// A screen area that turns a finger's movement into the named axes: each frame the finger's movement
// in pixels times the sensitivity, the frame time and 100, so a still finger writes 0. It takes only a
// finger that touches nothing but the area and holds no stick (see MobileTouchFilter); with the mouse,
// the left button drags. Lifting, a second finger, or disabling the area writes (0, 0).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Touch.h"
#include "engine/ui/PointerEvents.h"
#include "game/input/IMobileInputArea.h"

namespace game {

class MobileSwipeArea : public engine::Component, public IMobileInputArea {
 public:
  bool useAxisX = true;
  bool useAxisY = true;
  std::string axisXName = "Horizontal";
  std::string axisYName = "Vertical";
  float xSensitivity = 1;
  float ySensitivity = 1;

  bool IsDragging() const { return isDragging_; }

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnDisable() override;

  void OnPointerDown(engine::Vec2 position);
  void OnDrag(engine::Vec2 position);
  void OnPointerUp();

 private:
  void UpdateTouches();
  void UpdateMouse();
  void Write(engine::Vec2 value);

  bool isDragging_ = false;
  engine::Vec2 previousTouchPosition_{0, 0};
  std::vector<engine::Touch> accepted_;
};

}  // namespace game
