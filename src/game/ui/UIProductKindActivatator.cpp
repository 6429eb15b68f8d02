/*
 * Switches a set of objects on each update according to the runtime type of the entry's product.
 */
#include "game/ui/UIProductKindActivatator.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/data/ItemData.h"
#include "game/ui/UIProductData.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIProductKindActivatator);

void UIProductKindActivatator::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiProductData);
  ARENA_FIELD(v, activatingForWearables);
}

void UIProductKindActivatator::Update() {
  UIProductData* entry = uiProductData.Get();
  BaseProductData* p = entry ? entry->productData.Get() : nullptr;
  // A null record fails both casts, so the objects are hidden when the entry or its product is
  // absent.
  const bool wearable = dynamic_cast<CharacterData*>(p) || dynamic_cast<HeadData*>(p);
  for (auto& o : activatingForWearables)
    if (o) o->SetActive(wearable);
}

}  // namespace game
