/*
 * Supplies the weapon side of a loadout list: the records to offer, the slot test and the filling
 * of an entry.
 */
#include "game/ui/UIWeaponSelectList.h"

#include "engine/core/TypeRegistry.h"
#include "game/data/GameInstance.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIWeaponSelectList);

void UIWeaponSelectList::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, equipPosition);
  VisitListFields(v);
}

// The slot is stored before the rebuild because InSlot compares with it.
void UIWeaponSelectList::SetEquipPosition(int position) {
  equipPosition = position;
  Rebuild();
}

const std::vector<WeaponData*>& UIWeaponSelectList::Available() const {
  return GameInstance::AvailableWeapons();
}

bool UIWeaponSelectList::InSlot(const WeaponData& weapon) const {
  return weapon.equipPosition == equipPosition;
}

// The back reference lets a click on the entry refresh the list's selection.
void UIWeaponSelectList::Bind(UIWeaponSelectEntry& entry, WeaponData* weapon) {
  entry.weaponData = weapon;
  entry.list = this;
}

}  // namespace game
