#pragma once
// Turns the menu's preview with swipes while enabled: a left swipe by +RotateForce degrees about the
// preview's own vertical axis, a right swipe by -RotateForce; up and down swipes are ignored.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/UISwipeDetector.h"

namespace game {

class RotateCharacterSwipe : public engine::Component {
 public:
  float RotateForce = 1;  // degrees per swipe
  engine::Ref<UISwipeDetector> swipeDetector;

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  void OnSwipe(const SwipeData& swipe);

 private:
  engine::Subscription swipe_;
};

}  // namespace game
