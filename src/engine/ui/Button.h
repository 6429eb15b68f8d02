#pragma once
// A push button: onClick is raised when a press is released over the same button (left mouse button
// or a touch) while it is interactable.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;

  void OnPointerClick(PointerEventData& e) override;
  // Clicks from code (keyboard shortcuts); nothing when not interactable.
  void Press();
};

}  // namespace engine
