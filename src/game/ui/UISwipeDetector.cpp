/*
 * Cuts a drag into a chain of swipes. OnBeginDrag puts from_ at the press point, and Report moves
 * it to the end of each swipe it raises, so the next one starts there.
 */
#include "game/ui/UISwipeDetector.h"

#include <cmath>

#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UISwipeDetector);

void UISwipeDetector::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, minDistance);
}

SwipeDirection UISwipeDetector::DirectionOf(engine::Vec2 delta) {
  // An exact diagonal counts as horizontal: (5, -5) gives Right.
  if (std::abs(delta.x) >= std::abs(delta.y))
    return delta.x < 0 ? SwipeDirection::Left : SwipeDirection::Right;
  return delta.y < 0 ? SwipeDirection::Down : SwipeDirection::Up;
}

void UISwipeDetector::OnInitializePotentialDrag(engine::PointerEventData& e) {
  // Turning the preview should follow the finger from the first movement.
  e.useDragThreshold = false;
}

void UISwipeDetector::OnBeginDrag(engine::PointerEventData& e) {
  // Starts at the press point, so movement made before the drag began is counted too.
  from_ = e.pressPosition;
  Report(e.position);
}

void UISwipeDetector::OnDrag(engine::PointerEventData& e) {
  Report(e.position);
}

void UISwipeDetector::OnEndDrag(engine::PointerEventData& e) {
  Report(e.position);
}

void UISwipeDetector::Report(engine::Vec2 to) {
  const engine::Vec2 delta = to - from_;
  // Returns without moving from_, so small steps add up: at a minDistance of 4, two steps of 3
  // along x give one swipe of 6. The axes are tested separately, so (3, 3) is not enough.
  if (std::abs(delta.x) < minDistance && std::abs(delta.y) < minDistance) return;
  onSwipe.Raise(SwipeData{from_, to, DirectionOf(delta)});
  from_ = to;
}

}  // namespace game
