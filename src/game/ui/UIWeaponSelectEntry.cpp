/*
 * Shows one weapon record and writes a click on its button into the saved loadout. The record,
 * index and list are set from outside; Update notices a new record and redraws, and a click saves
 * first and then has the list refresh its selection.
 */
#include "game/ui/UIWeaponSelectEntry.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GameInstance.h"
#include "game/data/PlayerSave.h"
#include "game/ui/UIPicture.h"
#include "game/ui/UIWeaponSelectList.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIWeaponSelectEntry);

void UIWeaponSelectEntry::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textTitle);
  ARENA_FIELD(v, textDescription);
  ARENA_FIELD(v, textPrice);
  ARENA_FIELD(v, iconImage);
  ARENA_FIELD(v, previewImage);
  ARENA_FIELD(v, selectWeaponButton);
  ARENA_FIELD(v, textSelectWeaponButton);
  ARENA_FIELD(v, messageWeaponSelected);
  ARENA_FIELD(v, messageWeaponSelectable);
}

void UIWeaponSelectEntry::Awake() {
  if (selectWeaponButton) click_ = selectWeaponButton->onClick.Subscribe([this] { OnClickSelectWeapon(); });
}

void UIWeaponSelectEntry::Update() {
  // Compares pointers, so changes inside the same record need a direct call to Refresh.
  if (weaponData != lastShown_) {
    Refresh();
    lastShown_ = weaponData;
  }
}

void UIWeaponSelectEntry::Refresh() {
  ShowProductRecord(weaponData, textTitle.Get(), textDescription.Get(), textPrice.Get(), iconImage.Get(),
                    previewImage.Get());
}

bool UIWeaponSelectEntry::IsSelected() const {
  if (!weaponData) return false;
  for (auto [slot, position] : PlayerSave::GetWeapons()) {
    WeaponData* saved = GameInstance::GetAvailableWeapon(position);
    // The save holds positions in the available list, so each is resolved to a weapon and compared
    // by id.
    if (saved && saved->GetId() == weaponData->GetId()) return true;
  }
  return false;
}

void UIWeaponSelectEntry::RefreshSelectButton() {
  const bool selected = IsSelected();
  if (engine::Button* b = selectWeaponButton.Get()) b->interactable = !selected;
  if (engine::Text* t = textSelectWeaponButton.Get())
    t->text = selected ? messageWeaponSelected : messageWeaponSelectable;
}

void UIWeaponSelectEntry::OnClickSelectWeapon() {
  if (!weaponData) return;
  auto map = PlayerSave::GetWeapons();
  // Replaces only this weapon's slot: slot 1 with index 4 stores map[1] = 4, and the other slots
  // are written back unchanged.
  map[weaponData->equipPosition] = indexInAvailableList;
  PlayerSave::SetWeapons(map);
  if (UIWeaponSelectList* l = list.Get()) l->RefreshSelection();
}

}  // namespace game
