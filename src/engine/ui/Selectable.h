#pragma once
// The base of the controls (buttons, toggles, sliders, input fields, drop-downs): whether it reacts,
// and the colour tint of its target graphic as it is normal, hovered, pressed or disabled. A control
// is disabled when `interactable` is off or an opacity group above it is not interactable.
#include <set>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Graphic;

ARENA_ENUM(SelectionTransition, None, ColorTint)

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  bool interactable = true;
  SelectionTransition transition = SelectionTransition::ColorTint;
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Ref<Graphic> targetGraphic;  // default: the graphic on the same object

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

  bool IsInteractable() const;
  bool isPressed() const { return !pressed_.empty(); }
  bool isHovered() const { return !hovered_.empty(); }
  bool isSelected() const { return selected_; }

  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;

 protected:
  void UpdateVisualState();

 private:
  std::set<int> hovered_, pressed_;
  bool selected_ = false;
};

}  // namespace engine
