/*
 * Collects the entries whose product is an unlocked ItemData, then moves each one by its sibling
 * index. Start runs Sort once, so an item unlocked later stays where it is until Sort is called
 * again. Without a list Sort does nothing.
 */
#include "game/ui/UIFilterUnlockItemList.h"

#include <algorithm>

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
  const auto dividers = list->Dividers();
  // Each move lands at the front, so going backwards keeps the order: with A before B, B moves
  // first and A then lands ahead of it.
  for (auto it = unlocked.rbegin(); it != unlocked.rend(); ++it) {
    engine::Transform& t = (*it)->transform();
    // The front of its group: just after the nearest divider above it (the parent's front without one).
    int front = 0;
    if (engine::Transform* parent = t.parent()) {
      const auto& siblings = parent->children();
      for (int i = t.GetSiblingIndex() - 1; i >= 0; --i)
        if (std::find(dividers.begin(), dividers.end(), siblings[static_cast<size_t>(i)]) != dividers.end()) {
          // With a divider at index 3, the entry goes to index 4.
          front = i + 1;
          break;
        }
    }
    t.SetSiblingIndex(front);
  }
}

}  // namespace game
