/*
 * Ties the button on its own object to a target screen and decides between Show and Hide at the
 * moment of the click.
 */
#include "game/ui/UIShowButton.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "game/ui/UIBase.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIShowButton);

void UIShowButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, target);
  ARENA_FIELD(v, action);
}

void UIShowButton::Awake() {
  if (auto* b = GetComponent<engine::Button>()) click_ = b->onClick.Subscribe([this] { OnClick(); });
}

void UIShowButton::OnClick() {
  UIBase* screen = target.Get();
  if (!screen) return;
  // Toggle asks the screen itself instead of remembering a state, so it stays right when something
  // else has opened or closed the screen.
  const bool show =
      action == ShowButtonAction::Show || (action == ShowButtonAction::Toggle && !screen->IsVisible());
  if (show)
    screen->Show();
  else
    screen->Hide();
}

}  // namespace game
