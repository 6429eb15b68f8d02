/*
 * Switches two sets of objects by whether the entry's item is unlocked. Each Update takes the
 * product from uiProductData, asks it once, and gives one set the answer and the other its
 * opposite.
 */
#include "game/ui/UIItemUnlockActivatator.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/data/ItemData.h"
#include "game/ui/UIProductData.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIItemUnlockActivatator);

void UIItemUnlockActivatator::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiProductData);
  ARENA_FIELD(v, activatingWhileUnlockObjects);
  ARENA_FIELD(v, activatingWhileNotUnlockObjects);
}

void UIItemUnlockActivatator::Update() {
  UIProductData* entry = uiProductData.Get();
  auto* item = entry ? dynamic_cast<ItemData*>(entry->productData.Get()) : nullptr;
  // With no entry, or a product that is not an ItemData, both sets keep the active state they had.
  if (!item) return;
  const bool unlocked = item->IsUnlock();
  for (auto& o : activatingWhileUnlockObjects)
    if (o) o->SetActive(unlocked);
  for (auto& o : activatingWhileNotUnlockObjects)
    if (o) o->SetActive(!unlocked);
}

}  // namespace game
