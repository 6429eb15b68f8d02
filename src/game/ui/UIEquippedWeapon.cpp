/*
 * Draws one weapon slot from its own copy of the slot data. SetEquippedWeapon and Update both end
 * in ShowSlot, which finds the weapon record, runs the base entry's update and then sets the
 * ammunition texts and the selection mark.
 */
#include "game/ui/UIEquippedWeapon.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/character/CharacterEntity.h"
#include "game/data/WeaponData.h"
#include "game/ui/HudText.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIEquippedWeapon);

void UIEquippedWeapon::VisitFields(engine::FieldVisitor& v) {
  UIWeaponSelectEntry::VisitFields(v);
  ARENA_FIELD(v, ammoAmountContainer);
  ARENA_FIELD(v, currentAmmo);
  ARENA_FIELD(v, currentReserveAmmo);
  ARENA_FIELD(v, selectedObject);
}

void UIEquippedWeapon::Update() {
  ShowSlot();
}

void UIEquippedWeapon::SetEquippedWeapon(const EquippedWeapon& slot, bool selected) {
  equippedWeapon = slot;
  isSelected = selected;
  ShowSlot();
}

void UIEquippedWeapon::ShowSlot() {
  // The record is looked up only when the id changes. Since lastWeaponId_ starts at -1, a new
  // entry whose slot has that id does no lookup.
  if (equippedWeapon.weaponId != lastWeaponId_) {
    weaponData = equippedWeapon.GetWeaponData();
    lastWeaponId_ = equippedWeapon.weaponId;
  }
  // Runs after the lookup so that the base entry sees the current weaponData.
  UIWeaponSelectEntry::Update();
  // A slot without a weapon record is treated like unlimited ammunition: blank texts and a hidden
  // container.
  const bool counted = weaponData && !weaponData->unlimitAmmo;
  if (engine::Text* t = currentAmmo.Get())
    t->text = counted ? HudText::Grouped(equippedWeapon.currentAmmo) : "";
  if (engine::Text* t = currentReserveAmmo.Get())
    t->text = counted ? HudText::Grouped(equippedWeapon.currentReserveAmmo) : "";
  if (engine::GameObject* o = ammoAmountContainer.Get()) o->SetActive(counted);
  if (engine::GameObject* o = selectedObject.Get()) o->SetActive(isSelected && weaponData);
}

// Only sends the request; the mark moves when SetEquippedWeapon is next called with the new state.
void UIEquippedWeapon::OnClickSelectWeapon() {
  if (auto* character = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local()))
    character->CmdChangeWeapon(indexInAvailableList);
}

}  // namespace game
