/*
 * Turns left and right swipes into fixed rotation steps of its own transform, subscribed from
 * OnEnable to OnDisable.
 */
#include "game/ui/RotateCharacterSwipe.h"

#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(RotateCharacterSwipe);

void RotateCharacterSwipe::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, RotateForce);
  ARENA_FIELD(v, swipeDetector);
}

void RotateCharacterSwipe::OnEnable() {
  // The handler captures this, so the subscription is kept in swipe_ for OnDisable to end it.
  if (swipeDetector) swipe_ = swipeDetector->onSwipe.Subscribe([this](const SwipeData& s) { OnSwipe(s); });
}

void RotateCharacterSwipe::OnDisable() {
  swipe_.Unsubscribe();
}

void RotateCharacterSwipe::OnSwipe(const SwipeData& swipe) {
  if (swipe.direction == SwipeDirection::Left)
    transform().Rotate({0, RotateForce, 0});
  else if (swipe.direction == SwipeDirection::Right)
    transform().Rotate({0, -RotateForce, 0});
}

}  // namespace game
