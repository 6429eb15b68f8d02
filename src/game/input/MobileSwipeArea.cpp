/*
 * Turns the movement of a single pointer over the area into two axes. Update picks touches or the
 * mouse, and both feed the same sequence of OnPointerDown, OnDrag and OnPointerUp, with
 * previousTouchPosition_ carrying the last position between frames. Both ends of a drag write (0,
 * 0).
 */
#include "game/input/MobileSwipeArea.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "game/input/InputManager.h"
#include "game/input/MobileTouchFilter.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileSwipeArea);

void MobileSwipeArea::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, useAxisX);
  ARENA_FIELD(v, useAxisY);
  ARENA_FIELD(v, axisXName);
  ARENA_FIELD(v, axisYName);
  ARENA_FIELD(v, xSensitivity);
  ARENA_FIELD(v, ySensitivity);
}

void MobileSwipeArea::Awake() {
  // Without a graphic that takes hits, the touch filter could not find this object under a finger.
  if (auto* graphic = GetComponent<engine::Graphic>()) graphic->raycastTarget = true;
}

void MobileSwipeArea::Update() {
  if (MobileTouchFilter::UseTouchPath(world()))
    UpdateTouches();
  else
    UpdateMouse();
}

void MobileSwipeArea::UpdateTouches() {
  MobileTouchFilter::AcceptTouches(world(), gameObject(), accepted_);
  if (accepted_.size() == 1) {
    const engine::Touch& touch = accepted_.front();
    // A drag starts only in a finger's first frame. One that slides in from elsewhere, or remains
    // after a second finger has lifted, reaches OnDrag but is ignored there until a new touch
    // begins.
    if (touch.phase == engine::TouchPhase::Began && !isDragging_) OnPointerDown(touch.position);
    if (touch.phase == engine::TouchPhase::Moved || touch.phase == engine::TouchPhase::Stationary)
      OnDrag(touch.position);
    return;
  }
  // Reached with no accepted finger or with several, so a second finger ends the swipe.
  if (isDragging_) OnPointerUp();
}

void MobileSwipeArea::UpdateMouse() {
  auto& input = world().Service<engine::Input>();
  if (MobileTouchFilter::MouseOver(world(), gameObject(), 0) && input.GetMouseButton(0)) {
    const engine::Vec3 m = input.mousePosition();
    // The first frame only records the position; movement counts from the next one.
    if (!isDragging_)
      OnPointerDown({m.x, m.y});
    else
      OnDrag({m.x, m.y});
    return;
  }
  if (isDragging_) OnPointerUp();
}

void MobileSwipeArea::Write(engine::Vec2 value) {
  if (useAxisX) InputManager::SetAxis(axisXName, value.x);
  if (useAxisY) InputManager::SetAxis(axisYName, value.y);
}

void MobileSwipeArea::OnPointerDown(engine::Vec2 position) {
  isDragging_ = true;
  previousTouchPosition_ = position;
  Write({0, 0});
}

void MobileSwipeArea::OnDrag(engine::Vec2 position) {
  if (!isDragging_) return;
  const float dt = static_cast<float>(world().time().deltaTime());
  const engine::Vec2 moved = position - previousTouchPosition_;
  // Stored before writing so that each stretch of movement counts once. Five pixels at sensitivity
  // 2 and a frame of 0.01 s give 5 * 2 * 0.01 * 100 = 10.
  previousTouchPosition_ = position;
  Write({moved.x * xSensitivity * dt * 100, moved.y * ySensitivity * dt * 100});
}

void MobileSwipeArea::OnPointerUp() {
  isDragging_ = false;
  Write({0, 0});
}

// Update no longer runs on a disabled area, so the last swipe value has to be cleared here.
void MobileSwipeArea::OnDisable() {
  isDragging_ = false;
  Write({0, 0});
}

}  // namespace game
