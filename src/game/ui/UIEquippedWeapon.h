#pragma once
// One slot of the match screen's weapon bar: the slot's weapon (title, icon), its magazine and reserve
// (hidden for a weapon with unlimited ammunition), a mark while it is the held slot, and pressing it
// asks the master client to switch the local character to this slot.
#include "game/character/EquippedWeapon.h"
#include "game/ui/UIWeaponSelectEntry.h"

namespace game {

class UIEquippedWeapon : public UIWeaponSelectEntry {
 public:
  engine::Ref<engine::GameObject> ammoAmountContainer;
  engine::Ref<engine::Text> currentAmmo;
  engine::Ref<engine::Text> currentReserveAmmo;
  // Shown while this slot is the one the local character holds (may be unset).
  engine::Ref<engine::GameObject> selectedObject;
  // A copy of the slot, given by the match screen every frame.
  EquippedWeapon equippedWeapon;
  bool isSelected = false;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
  void OnClickSelectWeapon() override;
  // Hands the entry a copy of its slot and shows it at once.
  void SetEquippedWeapon(const EquippedWeapon& slot, bool selected);

 private:
  void ShowSlot();
  int32_t lastWeaponId_ = -1;
};

}  // namespace game
