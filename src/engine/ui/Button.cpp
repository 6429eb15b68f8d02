#include "engine/ui/Button.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Button);

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button() > 0) return;  // right and middle clicks do not press buttons
  Press();
}

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Raise();
}

}  // namespace engine
