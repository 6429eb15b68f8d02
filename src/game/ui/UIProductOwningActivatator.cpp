/*
 * Switches two sets of objects to opposite states on each update, according to whether the entry's
 * product reports itself bought.
 */
#include "game/ui/UIProductOwningActivatator.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/economy/InGameProductData.h"
#include "game/ui/UIInGameProductData.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIProductOwningActivatator);

void UIProductOwningActivatator::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiProductData);
  ARENA_FIELD(v, activatingWhileOwningObjects);
  ARENA_FIELD(v, activatingWhileNotOwningObjects);
}

void UIProductOwningActivatator::Update() {
  UIInGameProductData* entry = uiProductData.Get();
  InGameProductData* product = entry ? entry->InGameProduct() : nullptr;
  // Without a product neither set is touched: both keep their last state, instead of the product
  // counting as not owned.
  if (!product) return;
  const bool owned = product->IsBought();
  for (auto& o : activatingWhileOwningObjects)
    if (o) o->SetActive(owned);
  for (auto& o : activatingWhileNotOwningObjects)
    if (o) o->SetActive(!owned);
}

}  // namespace game
