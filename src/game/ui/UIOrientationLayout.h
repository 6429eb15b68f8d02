#pragma once
// Places an element differently on a portrait screen: the authored rectangle is the landscape one;
// while the screen is taller than wide the portrait anchors, pivot, size and position apply instead.
// On a camera's object it picks the camera's viewport the same way (the menu's preview moves above
// the panels on a phone held upright).
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace game {

struct RectPlacement {
  engine::Vec2 anchorMin{0.5f, 0.5f};
  engine::Vec2 anchorMax{0.5f, 0.5f};
  engine::Vec2 pivot{0.5f, 0.5f};
  engine::Vec2 sizeDelta{100, 100};
  engine::Vec2 anchoredPosition{0, 0};
  void VisitFields(engine::FieldVisitor& v);
};

class UIOrientationLayout : public engine::Component {
 public:
  RectPlacement portrait;
  engine::Vec4 portraitViewport{0, 0, 1, 1};

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;

  // Applies the placement for the current screen now.
  void Apply();
  bool portraitNow() const { return portraitNow_; }

 private:
  RectPlacement landscape_;
  engine::Vec4 landscapeViewport_{0, 0, 1, 1};
  bool portraitNow_ = false;
  bool applied_ = false;
};

}  // namespace game
