#pragma once
// Places an element differently on a portrait screen: the authored rectangle is the landscape one;
// while the screen is taller than wide the portrait anchors, pivot, size and position apply instead.
// A wide screen showing the touch controls (a phone held sideways) has their sticks and buttons in its
// lower corners: an element with `touchLandscapeSet` takes `touchLandscape` there instead of the
// authored rectangle. On a camera's object it picks the camera's viewport by orientation the same way
// (the menu's preview moves above the panels on a phone held upright).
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
  enum class Placement { Landscape, Portrait, TouchLandscape };

  RectPlacement portrait;
  bool touchLandscapeSet = false;
  RectPlacement touchLandscape;
  engine::Vec4 portraitViewport{0, 0, 1, 1};

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;

  // Applies the placement for the current screen now.
  void Apply();
  bool portraitNow() const { return placement_ == Placement::Portrait; }
  Placement placementNow() const { return placement_; }

 private:
  RectPlacement landscape_;
  engine::Vec4 landscapeViewport_{0, 0, 1, 1};
  Placement placement_ = Placement::Landscape;
  bool applied_ = false;
};

}  // namespace game
