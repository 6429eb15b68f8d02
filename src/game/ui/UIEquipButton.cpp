/*
 * Lets a shop entry equip its product by turning the product record into a position in the list of
 * available characters or heads. IsEquipped compares that position with the menu's selection to
 * set the button's state, while OnClickEquip makes it the selection and saves. Both must search
 * the same lists, or their positions would not agree.
 */
#include "game/ui/UIEquipButton.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/data/GameInstance.h"
#include "game/ui/UIMainMenu.h"
#include "game/ui/UIProductData.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIEquipButton);

namespace {

// Gives the zero-based position, so the third record yields 2, or -1 when the product is not in
// the list. Records are compared by pointer after a cast to the list's type; callers check the
// type first, because a product of another type casts to null.
template <typename T>
int PositionIn(const std::vector<T*>& list, const BaseProductData* product) {
  auto it = std::find(list.begin(), list.end(), dynamic_cast<const T*>(product));
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

void UIEquipButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiProductData);
  ARENA_FIELD(v, buttonEquip);
}

void UIEquipButton::Awake() {
  if (!buttonEquip) buttonEquip = GetComponent<engine::Button>();
  if (buttonEquip) click_ = buttonEquip->onClick.Subscribe([this] { OnClickEquip(); });
}

void UIEquipButton::Start() {
  // uiMainMenu is not among the visited fields, so unless code has already set it, it is found
  // here.
  if (!uiMainMenu) uiMainMenu = world().FindObjectOfType<UIMainMenu>();
}

// Without a menu or a product the answer is false, which leaves the button clickable, though a
// click then does nothing.
bool UIEquipButton::IsEquipped() const {
  const UIMainMenu* menu = uiMainMenu.Get();
  const BaseProductData* p = uiProductData ? uiProductData->productData.Get() : nullptr;
  if (!menu || !p) return false;
  if (dynamic_cast<const CharacterData*>(p))
    return PositionIn(GameInstance::AvailableCharacters(), p) == menu->SelectCharacter();
  if (dynamic_cast<const HeadData*>(p))
    return PositionIn(GameInstance::AvailableHeads(), p) == menu->SelectHead();
  return false;
}

void UIEquipButton::Update() {
  if (engine::Button* b = buttonEquip.Get()) b->interactable = !IsEquipped();
}

void UIEquipButton::OnClickEquip() {
  UIMainMenu* menu = uiMainMenu.Get();
  const BaseProductData* p = uiProductData ? uiProductData->productData.Get() : nullptr;
  if (!menu || !p) return;
  if (dynamic_cast<const CharacterData*>(p)) {
    const int position = PositionIn(GameInstance::AvailableCharacters(), p);
    if (position < 0) return;  // not usable (locked and not bought): nothing to equip
    menu->SetSelectCharacter(position);
  } else if (dynamic_cast<const HeadData*>(p)) {
    const int position = PositionIn(GameInstance::AvailableHeads(), p);
    // As with characters, returning here also skips the save below.
    if (position < 0) return;
    menu->SetSelectHead(position);
  }
  menu->OnClickSaveData();
}

}  // namespace game
