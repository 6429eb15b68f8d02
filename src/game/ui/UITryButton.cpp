/*
 * Sends a shop entry's product to the main menu's preview when the button on the same object is
 * clicked.
 */
#include "game/ui/UITryButton.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/data/ItemData.h"
#include "game/ui/UIMainMenu.h"
#include "game/ui/UIProductData.h"

namespace game {

ARENA_REGISTER_COMPONENT(UITryButton);

void UITryButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiProductData);
}

void UITryButton::Awake() {
  if (auto* b = GetComponent<engine::Button>()) click_ = b->onClick.Subscribe([this] { OnClickTry(); });
}

// The menu is not a visited field, so it is set by code or found here; one set earlier is kept.
void UITryButton::Start() {
  if (!uiMainMenu) uiMainMenu = world().FindObjectOfType<UIMainMenu>();
}

void UITryButton::OnClickTry() {
  UIMainMenu* menu = uiMainMenu.Get();
  BaseProductData* p = uiProductData ? uiProductData->productData.Get() : nullptr;
  if (!menu || !p) return;
  // A product of another type matches neither cast, and the click does nothing.
  if (auto* character = dynamic_cast<CharacterData*>(p))
    menu->ShowCharacter(character);
  else if (auto* head = dynamic_cast<HeadData*>(p))
    menu->ShowHead(head);
}

}  // namespace game
