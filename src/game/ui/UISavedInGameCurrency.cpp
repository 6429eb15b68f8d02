/*
 * Polls the save for one currency's balance and writes it into the display component, so no change
 * event is needed.
 */
#include "game/ui/UISavedInGameCurrency.h"

#include "engine/core/TypeRegistry.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"
#include "game/ui/UIInGameCurrency.h"

namespace game {

ARENA_REGISTER_COMPONENT(UISavedInGameCurrency);

void UISavedInGameCurrency::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, currencyId);
}

void UISavedInGameCurrency::Awake() {
  // Looked up once, so a display added to the object later is not found and Update keeps returning
  // early.
  display_ = GetComponent<UIInGameCurrency>();
}

void UISavedInGameCurrency::Update() {
  UIInGameCurrency* display = display_.Get();
  if (!display) return;
  BaseMonetizationSave* save = MonetizationManager::Save();
  display->currency.id = currencyId;
  // Without a save the display shows 0.
  display->currency.amount = save ? save->GetCurrency(currencyId) : 0;
}

}  // namespace game
