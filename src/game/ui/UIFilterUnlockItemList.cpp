#include "game/ui/UIFilterUnlockItemList.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/data/ItemData.h"
#include "game/ui/UIProductData.h"
#include "game/ui/UIProductList.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIFilterUnlockItemList);

void UIFilterUnlockItemList::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiProductList);
}

void UIFilterUnlockItemList::Start() {
  Sort();
}

void UIFilterUnlockItemList::Sort() {
  UIProductList* list = uiProductList.Get();
  if (!list) return;
  std::vector<UIProductData*> unlocked;
  for (UIProductData* entry : list->GetUIs())
    if (auto* item = dynamic_cast<ItemData*>(entry->productData.Get()); item && item->IsUnlock())
      unlocked.push_back(entry);
  for (auto it = unlocked.rbegin(); it != unlocked.rend(); ++it) (*it)->transform().SetAsFirstSibling();
}

}  // namespace game
