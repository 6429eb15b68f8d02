/*
 * Turns the changing distance between two points into a zoom axis. Each Update takes either the
 * touches or the mouse, and both paths share isZooming_, starting through OnPointerDown and ending
 * through OnPointerUp, which each write 0 so that no old zoom value lingers. Zoom does the
 * conversion for both.
 */
#include "game/input/MobilePinchArea.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "game/input/InputManager.h"
#include "game/input/MobileTouchFilter.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobilePinchArea);

void MobilePinchArea::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, axisName);
  ARENA_FIELD(v, sensitivity);
}

void MobilePinchArea::Awake() {
  // The touch filter accepts only pointers whose hit test finds this object, so its graphic has to
  // take part in hit tests.
  if (auto* graphic = GetComponent<engine::Graphic>()) graphic->raycastTarget = true;
}

void MobilePinchArea::Update() {
  if (MobileTouchFilter::UseTouchPath(world()))
    UpdateTouches();
  else
    UpdateMouse();
}

// A spread from 200 to 220 pixels at sensitivity 1 and a frame of 0.02 s writes (200 - 220) * 1 *
// 0.02 * 100 = -40.
void MobilePinchArea::Zoom(float previousDistance, float currentDistance) {
  const float dt = static_cast<float>(world().time().deltaTime());
  InputManager::SetAxis(axisName, (previousDistance - currentDistance) * sensitivity * dt * 100);
}

void MobilePinchArea::UpdateTouches() {
  MobileTouchFilter::AcceptTouches(world(), gameObject(), accepted_);
  if (accepted_.size() >= 2) {
    const engine::Touch& t1 = accepted_[0];
    const engine::Touch& t2 = accepted_[1];
    // Only the second accepted finger's first frame starts a pinch; two fingers that slide in
    // together from elsewhere do not.
    if (t2.phase == engine::TouchPhase::Began && !isZooming_) OnPointerDown(t1.position, t2.position);
    auto held = [](const engine::Touch& t) {
      return t.phase == engine::TouchPhase::Moved || t.phase == engine::TouchPhase::Stationary;
    };
    if (isZooming_ && (held(t1) || held(t2))) {
      // Last frame's distance is rebuilt from each touch's own delta; the stored positions are
      // read only by the mouse path.
      const float previous = glm::length((t1.position - t1.deltaPosition) - (t2.position - t2.deltaPosition));
      Zoom(previous, glm::length(t1.position - t2.position));
      previousTouchPosition1_ = t1.position;
      previousTouchPosition2_ = t2.position;
    }
    return;
  }
  if (isZooming_) OnPointerUp();
}

void MobilePinchArea::UpdateMouse() {
  auto& input = world().Service<engine::Input>();
  if (MobileTouchFilter::MouseOver(world(), gameObject(), 1) && input.GetMouseButton(1)) {
    const engine::Vec3 p = input.mousePosition();
    const engine::Vec2 m{p.x, p.y};
    if (!isZooming_) {
      // The second point mirrors the first through the origin, so their distance is twice the
      // pointer's distance from it: moving from (300, 400) to (330, 440) takes it from 1000 to
      // 1100.
      OnPointerDown(m, -m);
      return;
    }
    Zoom(glm::length(previousTouchPosition1_ - previousTouchPosition2_), glm::length(m - (-m)));
    previousTouchPosition1_ = m;
    previousTouchPosition2_ = -m;
    return;
  }
  if (isZooming_) OnPointerUp();
}

void MobilePinchArea::OnPointerDown(engine::Vec2 position1, engine::Vec2 position2) {
  previousTouchPosition1_ = position1;
  previousTouchPosition2_ = position2;
  isZooming_ = true;
  InputManager::SetAxis(axisName, 0);
}

void MobilePinchArea::OnPointerUp() {
  isZooming_ = false;
  InputManager::SetAxis(axisName, 0);
}

void MobilePinchArea::OnDisable() {
  isZooming_ = false;
  InputManager::SetAxis(axisName, 0);
}

}  // namespace game
