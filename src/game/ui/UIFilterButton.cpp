/*
 * Passes category to the linked product filter when the button on the same object is clicked;
 * without a button nothing is subscribed, and without a filter a click does nothing.
 */
#include "game/ui/UIFilterButton.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "game/ui/UIProductFilter.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIFilterButton);

void UIFilterButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, filter);
  ARENA_FIELD(v, category);
}

void UIFilterButton::Awake() {
  if (auto* b = GetComponent<engine::Button>()) click_ = b->onClick.Subscribe([this] { OnClick(); });
}

void UIFilterButton::OnClick() {
  if (UIProductFilter* f = filter.Get()) f->Filter(category);
}

}  // namespace game
