/*
 * Shows one piece of equipment and writes it into the saved loadout when its button is clicked.
 * The owning list supplies the piece and a link to itself, and Update redraws the entry when the
 * piece changes. A click saves first, then asks the list to refresh its selection and the main
 * menu to refresh its preview.
 */
#include "game/ui/UICustomEquipmentEntry.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GameInstance.h"
#include "game/data/PlayerSave.h"
#include "game/ui/UICustomEquipmentList.h"
#include "game/ui/UIMainMenu.h"
#include "game/ui/UIPicture.h"

namespace game {

ARENA_REGISTER_COMPONENT(UICustomEquipmentEntry);

void UICustomEquipmentEntry::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textTitle);
  ARENA_FIELD(v, textDescription);
  ARENA_FIELD(v, textPrice);
  ARENA_FIELD(v, iconImage);
  ARENA_FIELD(v, previewImage);
  ARENA_FIELD(v, selectButton);
  ARENA_FIELD(v, textSelectButton);
  ARENA_FIELD(v, messageSelected);
  ARENA_FIELD(v, messageSelectable);
}

void UICustomEquipmentEntry::Awake() {
  if (selectButton) click_ = selectButton->onClick.Subscribe([this] { OnClickSelect(); });
}

void UICustomEquipmentEntry::Update() {
  // Only the pointer is compared, so a change inside the same record needs a direct call to
  // Refresh. Both pointers start null, so nothing is drawn here until a piece is set.
  if (customEquipmentData != lastShown_) {
    Refresh();
    lastShown_ = customEquipmentData;
  }
}

void UICustomEquipmentEntry::Refresh() {
  ShowProductRecord(customEquipmentData, textTitle.Get(), textDescription.Get(), textPrice.Get(),
                    iconImage.Get(), previewImage.Get());
}

// Turns each saved position back into a piece and compares ids, not pointers. A position that
// yields no piece is skipped, and an entry without data is never selected.
bool UICustomEquipmentEntry::IsSelected() const {
  if (!customEquipmentData) return false;
  for (auto [container, position] : PlayerSave::GetCustomEquipments()) {
    CustomEquipmentData* saved = GameInstance::GetAvailableCustomEquipment(position);
    if (saved && saved->GetId() == customEquipmentData->GetId()) return true;
  }
  return false;
}

void UICustomEquipmentEntry::RefreshSelectButton() {
  const bool selected = IsSelected();
  if (engine::Button* b = selectButton.Get()) b->interactable = !selected;
  if (engine::Text* t = textSelectButton.Get()) t->text = selected ? messageSelected : messageSelectable;
}

void UICustomEquipmentEntry::OnClickSelect() {
  if (!customEquipmentData) return;
  // Changes a copy of the whole map and stores it back, so the other containers keep their pieces
  // while this one's is replaced. A piece with containerIndex 2 at position 5 gives map[2] = 5.
  auto map = PlayerSave::GetCustomEquipments();
  map[customEquipmentData->containerIndex] = indexInAvailableList;
  PlayerSave::SetCustomEquipments(map);
  // The save has to come first, because IsSelected reads the stored loadout.
  if (UICustomEquipmentList* l = list.Get()) l->RefreshSelection();
  // The preview wears the new piece at once.
  if (auto* menu = world().FindObjectOfType<UIMainMenu>()) menu->RefreshEquipment();
}

}  // namespace game
