/*
 * Points one of the two loadout lists at a slot and swaps it in for the other. The button's click
 * reaches OnClick, where equipment picks the list and position becomes its slot. Either list may
 * be unset; the other is still handled.
 */
#include "game/ui/UILoadoutSlotButton.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "game/ui/UICustomEquipmentList.h"
#include "game/ui/UIWeaponSelectList.h"

namespace game {

ARENA_REGISTER_COMPONENT(UILoadoutSlotButton);

void UILoadoutSlotButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, weaponList);
  ARENA_FIELD(v, equipmentList);
  ARENA_FIELD(v, equipment);
  ARENA_FIELD(v, position);
}

void UILoadoutSlotButton::Awake() {
  if (auto* b = GetComponent<engine::Button>()) click_ = b->onClick.Subscribe([this] { OnClick(); });
}

void UILoadoutSlotButton::OnClick() {
  UIWeaponSelectList* weapons = weaponList.Get();
  UICustomEquipmentList* pieces = equipmentList.Get();
  if (equipment) {
    if (weapons) weapons->Hide();
    if (pieces) {
      // The container is set before Show, so the list opens already aimed at it; the weapon branch
      // keeps the same order.
      pieces->containerIndex = position;
      pieces->Show();
    }
  } else {
    if (pieces) pieces->Hide();
    if (weapons) {
      weapons->equipPosition = position;
      weapons->Show();
    }
  }
}

}  // namespace game
