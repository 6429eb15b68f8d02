/*
 * Tracks which pointers hover over and press a control and tints its target graphic to match. The
 * pointer handlers update two sets of pointer ids and then call UpdateVisualState, which picks the
 * colour from the current state; LateUpdate calls it again each frame.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Selectable);

void Selectable::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, interactable);
  ARENA_FIELD(v, transition);
  ARENA_FIELD(v, normalColor);
  ARENA_FIELD(v, highlightedColor);
  ARENA_FIELD(v, pressedColor);
  ARENA_FIELD(v, disabledColor);
  ARENA_FIELD(v, targetGraphic);
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  UpdateVisualState();
}

// Pointers held now would otherwise still count as hovering or pressing when the control is
// enabled again.
void Selectable::OnDisable() {
  hovered_.clear();
  pressed_.clear();
  UpdateVisualState();
}

// Polled because interactable, the colours and the groups above can change without any call to
// this control.
void Selectable::LateUpdate() {
  UpdateVisualState();
}

bool Selectable::IsInteractable() const {
  return interactable && CanvasGroup::Interactable(gameObject());
}

void Selectable::UpdateVisualState() {
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  // White is written, rather than nothing, so that a tint from an earlier transition doesn't stay.
  if (transition == SelectionTransition::None) {
    g->tint = Color::White();
    return;
  }
  // The order sets the priority: disabled hides pressed, and pressed hides hovered.
  if (!IsInteractable())
    g->tint = disabledColor;
  else if (isPressed())
    g->tint = pressedColor;
  else if (isHovered())
    g->tint = highlightedColor;
  else
    g->tint = normalColor;
}

void Selectable::OnPointerEnter(PointerEventData& e) {
  hovered_.insert(e.pointerId);
  UpdateVisualState();
}
void Selectable::OnPointerExit(PointerEventData& e) {
  hovered_.erase(e.pointerId);
  UpdateVisualState();
}
void Selectable::OnPointerDown(PointerEventData& e) {
  if (IsInteractable()) pressed_.insert(e.pointerId);
  UpdateVisualState();
}
void Selectable::OnPointerUp(PointerEventData& e) {
  // Unlike the press, the release isn't tied to IsInteractable, so a control disabled in mid-press
  // doesn't stay pressed.
  pressed_.erase(e.pointerId);
  UpdateVisualState();
}
void Selectable::OnSelect() {
  selected_ = true;
}
void Selectable::OnDeselect() {
  selected_ = false;
}

}  // namespace engine
