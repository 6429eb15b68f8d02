/*
 * Turns one finger's press, drag and lift into axis values and optional held buttons. Start
 * records the rest state (knob position, ring offset, sibling index, alpha) that later calls
 * restore. OnPointerDown claims a pointer and fixes the drag's origin, OnDrag measures against
 * that origin, and Release undoes the press for both a lift and a disable. isDragging_ and
 * dragPointer_ decide which events count, while a set shared through the world tells the touch
 * areas which fingers are taken.
 */
#include "game/input/MobileMovementJoystick.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/input/InputManager.h"
#include "game/input/MobileInputConfig.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileMovementJoystick);

namespace {

// The runtime's fingers on sticks.
struct JoystickTouchSet {
  // An id is added by OnPointerDown and removed by OnPointerUp or, for a stick disabled mid-drag,
  // by OnDisable.
  std::set<int> ids;
};

// Reuses a group already on the object, so its authored alpha is kept, and adds one only when none
// is found.
engine::CanvasGroup* GroupOn(engine::GameObject& o) {
  auto* group = o.GetComponent<engine::CanvasGroup>();
  return group ? group : o.AddComponent<engine::CanvasGroup>();
}

}  // namespace

// Hands out a reference to the service's own set, so an id inserted by a stick is seen by
// MobileTouchFilter on its next look without any message between them.
std::set<int>& MobileMovementJoystick::JoystickTouches(engine::World& world) {
  return world.Service<JoystickTouchSet>().ids;
}

void MobileMovementJoystick::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, movementRange);
  ARENA_FIELD(v, fixControllerPosition);
  ARENA_FIELD(v, useAxisX);
  ARENA_FIELD(v, useAxisY);
  ARENA_FIELD(v, axisXName);
  ARENA_FIELD(v, axisYName);
  ARENA_FIELD(v, mode);
  ARENA_FIELD(v, interactable);
  ARENA_FIELD(v, setAsLastSiblingOnDrag);
  ARENA_FIELD(v, hideWhileIdle);
  ARENA_FIELD(v, axisXScale);
  ARENA_FIELD(v, axisYScale);
  ARENA_FIELD(v, xSensitivity);
  ARENA_FIELD(v, ySensitivity);
  ARENA_FIELD(v, useButtons);
  ARENA_FIELD(v, buttonKeyNames);
  ARENA_FIELD(v, controllerBackground);
  ARENA_FIELD(v, controllerHandler);
  ARENA_FIELD(v, backgroundAlphaWhileIdling);
  ARENA_FIELD(v, backgroundAlphaWhileMoving);
  ARENA_FIELD(v, handlerAlphaWhileIdling);
  ARENA_FIELD(v, handlerAlphaWhileMoving);
}

void MobileMovementJoystick::SetHideWhileIdle(bool value) {
  hideWhileIdle = value;
  // Before Start there is no cached group to fade, and Start ends with IdleLook anyway. During a
  // drag the new flag is only stored; Release applies it.
  if (started_ && !isDragging_) IdleLook();
}

void MobileMovementJoystick::Start() {
  group_ = GroupOn(gameObject());
  if (engine::RectTransform* ring = controllerBackground.Get()) {
    if (engine::RectTransform* knob = controllerHandler.Get())
      backgroundOffset_ = ring->transform().position() - knob->transform().position();
    // Background and knob get groups of their own so that each can change alpha between idle and
    // moving apart from the whole stick's group.
    backgroundGroup_ = GroupOn(ring->gameObject());
    backgroundGroup_->alpha = backgroundAlphaWhileIdling;
  }
  if (engine::RectTransform* knob = controllerHandler.Get()) {
    handlerGroup_ = GroupOn(knob->gameObject());
    handlerGroup_->alpha = handlerAlphaWhileIdling;
    // Kept in local space, so the knob returns to its place within its parent even if the stick
    // has been moved since.
    defaultControllerLocalPosition_ = knob->transform().localPosition();
  }
  config_ = GetComponent<MobileInputConfig>();
  if (MobileInputConfig* config = config_.Get())
    loadAlpha_ = config->onLoadAlpha.Subscribe([this](float alpha) {
      // An alpha loaded later replaces the one read from the group. During a drag it is stored
      // without being shown; the IdleLook in Release picks it up.
      defaultCanvasGroupAlpha_ = alpha;
      if (!isDragging_) IdleLook();
    });
  // Has to be read before the IdleLook below, which writes 0 to this same group when hideWhileIdle
  // is set. Read afterwards, the default would be 0 and the stick would stay invisible while
  // dragged.
  defaultCanvasGroupAlpha_ = group_->alpha;
  defaultSiblingIndex_ = transform().GetSiblingIndex();
  started_ = true;
  IdleLook();
}

bool MobileMovementJoystick::Editing() const {
  // A stick without a config component counts as not being edited.
  const MobileInputConfig* config = config_.Get();
  return config && config->isEditMode;
}

void MobileMovementJoystick::IdleLook() {
  if (engine::CanvasGroup* group = group_.Get())
    group->alpha = hideWhileIdle ? 0.f : defaultCanvasGroupAlpha_;
}

void MobileMovementJoystick::DraggingLook() {
  if (engine::CanvasGroup* group = group_.Get()) group->alpha = defaultCanvasGroupAlpha_;
}

void MobileMovementJoystick::UpdateVirtualAxes(engine::Vec2 value) {
  // The axis scales belong to Default mode only; in SwipeArea mode OnDrag has already multiplied
  // the sensitivities into the value.
  const bool scaled = mode == EMode::Default;
  if (useAxisX) InputManager::SetAxis(axisXName, value.x * (scaled ? axisXScale : 1.f));
  if (useAxisY) InputManager::SetAxis(axisYName, value.y * (scaled ? axisYScale : 1.f));
}

void MobileMovementJoystick::OnPointerDown(engine::PointerEventData& e) {
  // A press refused here leaves dragPointer_ and the start positions of a running drag untouched.
  if (!interactable || isDragging_ || Editing()) return;
  if (useButtons)
    for (const std::string& name : buttonKeyNames) InputManager::SetButtonDown(name);
  // Listeners run before the knob moves and before isDragging_ is set, so IsDragging() is still
  // false for them.
  onPointerDown.Raise();

  engine::RectTransform* knob = controllerHandler.Get();
  if (knob) {
    if (fixControllerPosition)
      knob->transform().SetLocalPosition(defaultControllerLocalPosition_);
    else
      knob->transform().SetPosition({e.position.x, e.position.y, 0});
  }
  if (setAsLastSiblingOnDrag) transform().SetAsLastSibling();
  // The ring is placed from the knob's position, so this has to follow the knob's move above. The
  // offset measured in Start keeps their authored arrangement.
  if (engine::RectTransform* ring = controllerBackground.Get(); ring && knob)
    ring->transform().SetPosition(knob->transform().position() + backgroundOffset_);
  if (engine::CanvasGroup* g = backgroundGroup_.Get()) g->alpha = backgroundAlphaWhileMoving;
  if (engine::CanvasGroup* g = handlerGroup_.Get()) g->alpha = handlerAlphaWhileMoving;

  // Read after the knob has been placed, so the drag's origin is the knob and not necessarily the
  // finger. With a fixed controller at (200, 200), a press at (230, 200) followed by a drag to
  // (240, 200) gives an offset of 40.
  const engine::Vec3 knobWorld =
      knob ? knob->transform().position() : engine::Vec3(e.position.x, e.position.y, 0);
  const engine::Vec3 local = knob ? knob->transform().localPosition() : engine::Vec3(0, 0, 0);
  startDragPosition_ = {knobWorld.x, knobWorld.y};
  currentPosition_ = startDragPosition_;
  startDragLocalPosition_ = {local.x, local.y};
  UpdateVirtualAxes({0, 0});

  // From here on the swipe and pinch areas refuse this finger, even if it slides over them.
  JoystickTouches(world()).insert(e.pointerId);
  dragPointer_ = e.pointerId;
  isDragging_ = true;
  DraggingLook();
}

void MobileMovementJoystick::OnInitializePotentialDrag(engine::PointerEventData& e) {
  // The knob follows from the first pixel of movement.
  if (isDragging_ && e.pointerId == dragPointer_) e.useDragThreshold = false;
}

void MobileMovementJoystick::OnDrag(engine::PointerEventData& e) {
  if (!isDragging_ || e.pointerId != dragPointer_) return;
  const engine::Vec2 previous = currentPosition_;
  currentPosition_ = e.position;

  engine::Vec2 offset = e.position - startDragPosition_;
  const float range = static_cast<float>(movementRange);
  // Limits the length and keeps the direction: with a range of 150, an offset of (180, 240) is 300
  // long and becomes (90, 120), which Default mode writes as (0.6, 0.8) before scaling.
  if (const float length = glm::length(offset); length > range && length > 0) offset *= range / length;
  // An unused part is dropped after the limit, so it still counts towards the length: (180, 240)
  // with only X in use leaves 90.
  if (!useAxisX) offset.x = 0;
  if (!useAxisY) offset.y = 0;
  if (engine::RectTransform* knob = controllerHandler.Get()) {
    // The offset is in screen pixels; the knob's parent may be scaled (canvas scaling, the player's layout).
    const engine::Transform* parent = knob->transform().parent();
    const float scale = parent ? parent->lossyScale().x : 1.f;
    // Dividing by the parent's scale keeps the knob under the finger: at a scale of 2, an offset
    // of 100 pixels is 50 local units. The X scale serves both directions.
    const engine::Vec2 local = scale > 0 ? offset / scale : offset;
    knob->transform().SetLocalPosition(
        {startDragLocalPosition_.x + local.x, startDragLocalPosition_.y + local.y, 0});
  }

  if (mode == EMode::Default) {
    // A range of 0 writes a centred stick instead of dividing by zero.
    UpdateVirtualAxes(range > 0 ? offset / range : engine::Vec2(0, 0));
  } else {
    const float dt = static_cast<float>(world().time().deltaTime());
    const engine::Vec2 moved = e.position - previous;
    // Takes the movement since the last drag event, not the limited offset, so a swipe can go on
    // past the knob's range. Ten pixels at sensitivity 1 and a frame of 0.02 s give 10 * 1 * 0.02
    // * 100 = 20.
    UpdateVirtualAxes({moved.x * xSensitivity * dt * 100, moved.y * ySensitivity * dt * 100});
    swipping_ = true;
  }
}

// Clears a swipe's value after the frame that wrote it, so a finger that stops moving does not go
// on steering. Default mode leaves swipping_ unset, and a stick held still therefore keeps its
// value.
void MobileMovementJoystick::LateUpdate() {
  if (!swipping_) return;
  UpdateVirtualAxes({0, 0});
  swipping_ = false;
}

void MobileMovementJoystick::OnPointerUp(engine::PointerEventData& e) {
  // A second finger that was ignored when it landed does not end the first one's drag.
  if (isDragging_ && e.pointerId != dragPointer_) return;
  JoystickTouches(world()).erase(e.pointerId);
  Release();
}

// Puts back what the press changed. Listeners of onPointerUp run while isDragging_ is still true
// and before this method writes zero to the axes. The caller removes the pointer id from the
// shared set, since only it knows which id ended.
void MobileMovementJoystick::Release() {
  if (setAsLastSiblingOnDrag) transform().SetSiblingIndex(defaultSiblingIndex_);
  if (useButtons)
    for (const std::string& name : buttonKeyNames) InputManager::SetButtonUp(name);
  onPointerUp.Raise();
  engine::RectTransform* knob = controllerHandler.Get();
  if (knob) knob->transform().SetLocalPosition(defaultControllerLocalPosition_);
  // The knob is back at rest by now, so the same offset returns the ring to its place as well.
  if (engine::RectTransform* ring = controllerBackground.Get(); ring && knob)
    ring->transform().SetPosition(knob->transform().position() + backgroundOffset_);
  if (engine::CanvasGroup* g = backgroundGroup_.Get()) g->alpha = backgroundAlphaWhileIdling;
  if (engine::CanvasGroup* g = handlerGroup_.Get()) g->alpha = handlerAlphaWhileIdling;
  UpdateVirtualAxes({0, 0});
  isDragging_ = false;
  swipping_ = false;
  IdleLook();
}

void MobileMovementJoystick::OnDisable() {
  // A stick that goes away mid-drag must not leave the character walking or a button held.
  if (isDragging_) {
    // No pointer event comes with a disable, so the id remembered at the press is the one to
    // remove.
    JoystickTouches(world()).erase(dragPointer_);
    Release();
    return;
  }
  UpdateVirtualAxes({0, 0});
  IdleLook();
}

void MobileMovementJoystick::OnDestroy() {
  // The callback captures this, so it must not outlive the component.
  loadAlpha_.Unsubscribe();
}

}  // namespace game
