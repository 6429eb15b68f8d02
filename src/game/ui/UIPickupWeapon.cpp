/*
 * Mirrors one pickup into a weapon entry and turns a press into a request to take it. Every update
 * reads the pickup again, so its weapon and rounds stay current, and the press goes out through
 * the local character with the pickup's network view id.
 */
#include "game/ui/UIPickupWeapon.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkView.h"
#include "engine/ui/Text.h"
#include "game/character/CharacterEntity.h"
#include "game/character/IPickable.h"
#include "game/data/WeaponData.h"
#include "game/ui/HudText.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIPickupWeapon);

void UIPickupWeapon::VisitFields(engine::FieldVisitor& v) {
  UIWeaponSelectEntry::VisitFields(v);
  ARENA_FIELD(v, ammoAmount);
}

void UIPickupWeapon::Update() {
  ShowPickup();
}

void UIPickupWeapon::SetPickupEntity(engine::Component* pickup) {
  pickupEntity = pickup;
  ShowPickup();
}

void UIPickupWeapon::ShowPickup() {
  const auto* pickup = dynamic_cast<const IPickable*>(pickupEntity.Get());
  weaponData = pickup ? pickup->PickupWeaponData() : nullptr;
  // The qualified call runs the base's own update. A plain Update() would dispatch back to this
  // class and recurse forever. weaponData is set first so the base sees the current weapon, or
  // null.
  UIWeaponSelectEntry::Update();
  if (engine::Text* t = ammoAmount.Get())
    t->text = weaponData && !weaponData->unlimitAmmo ? HudText::Grouped(pickup->PickupAmmoAmount()) : "";
}

void UIPickupWeapon::OnClickSelectWeapon() {
  engine::Component* pickup = pickupEntity.Get();
  auto* character = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
  if (!pickup || !character) return;
  auto* view = pickup->GetComponent<engine::NetworkView>();
  if (view) character->CmdPickup(view->ViewId());
}

}  // namespace game
