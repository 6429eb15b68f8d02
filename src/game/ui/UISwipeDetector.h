#pragma once
// Turns drags over its element into swipe reports: while a pointer drags, each movement of at least
// minDistance canvas pixels since the last report is reported as one swipe with its start and end
// point and its main direction. Its element needs a raycast target (an image, possibly transparent).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/ui/PointerEvents.h"

namespace game {

ARENA_ENUM(SwipeDirection, Up, Down, Left, Right)

struct SwipeData {
  engine::Vec2 start{0, 0};
  engine::Vec2 end{0, 0};
  SwipeDirection direction = SwipeDirection::Right;
};

class UISwipeDetector : public engine::Component,
                        public engine::IInitializePotentialDragHandler,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
 public:
  float minDistance = 4;  // screen pixels
  engine::Event<const SwipeData&> onSwipe;

  void VisitFields(engine::FieldVisitor& v) override;

  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

  // The main direction of a movement (screen y grows upwards).
  static SwipeDirection DirectionOf(engine::Vec2 delta);

 private:
  void Report(engine::Vec2 to);
  engine::Vec2 from_{0, 0};
};

}  // namespace game
