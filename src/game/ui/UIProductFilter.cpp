/*
 * Applies a category to the entries of a list by switching their objects on and off, then
 * optionally does the same for the dividers. The divider pass reads the active flags the entry
 * pass has just written, so it has to come second.
 */
#include "game/ui/UIProductFilter.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/ui/UIProductData.h"
#include "game/ui/UIProductList.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIProductFilter);

void UIProductFilter::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiProductList);
  ARENA_FIELD(v, textFilterCategory);
  ARENA_FIELD(v, defaultCategoryText);
  ARENA_FIELD(v, hideEmptyDividers);
}

void UIProductFilter::Start() {
  if (engine::Text* t = textFilterCategory.Get()) t->text = defaultCategoryText;
}

void UIProductFilter::Filter(const std::string& category) {
  currentCategory_ = category;
  // Listeners run before the label and the entries change: they can read the new
  // CurrentCategory(), but the entries still show the previous filter.
  onFilter.Raise();
  if (engine::Text* t = textFilterCategory.Get()) t->text = category.empty() ? defaultCategoryText : category;
  UIProductList* list = uiProductList.Get();
  if (!list) return;
  for (UIProductData* entry : list->GetUIs()) {
    BaseProductData* p = entry->productData.Get();
    // An entry without a product is hidden under every filter, including the empty one.
    entry->gameObject().SetActive(p && (category.empty() || p->category == category));
  }
  if (hideEmptyDividers) UpdateDividers();
}

void UIProductFilter::UpdateDividers() {
  // A divider heads the entries that follow it among the container's children, up to the next one.
  UIProductList* list = uiProductList.Get();
  const auto dividers = list->Dividers();
  if (dividers.empty()) return;
  engine::GameObject* parent = dividers.front()->transform().parent()
                                   ? &dividers.front()->transform().parent()->gameObject()
                                   : nullptr;
  if (!parent) return;
  engine::GameObject* current = nullptr;
  bool anyShown = false;
  auto close = [&] {
    // Settles the group that is ending. Before the first divider there is no group, so entries
    // placed ahead of it affect no divider.
    if (current) current->SetActive(anyShown);
  };
  // For the children D1, a (hidden), D2, b (shown), reaching D2 hides D1 and resets the flag, b
  // sets it, and the close after the loop shows D2. Without that last close the final divider
  // would keep its old state.
  for (engine::GameObject* child : parent->transform().children()) {
    if (std::find(dividers.begin(), dividers.end(), child) != dividers.end()) {
      close();
      current = child;
      anyShown = false;
    } else if (child->GetComponent<UIProductData>() && child->activeSelf()) {
      anyShown = true;
    }
  }
  close();
}

}  // namespace game
