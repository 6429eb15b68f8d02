/*
 * Extends the plain product entry with a price text and buy button per currency. The overrides run
 * the UIProductData version first and then go through priceUIs. The product is cast anew on each
 * use, so the entry follows a change of productData.
 */
#include "game/ui/UIInGameProductData.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/economy/InGameProductData.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIInGameProductData);

void PriceUI::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, currencyId);
  ARENA_FIELD(v, textPrice);
  ARENA_FIELD(v, buyButton);
}

void UIInGameProductData::VisitFields(engine::FieldVisitor& v) {
  UIProductData::VisitFields(v);
  ARENA_FIELD(v, priceUIs);
}

void UIInGameProductData::Awake() {
  UIProductData::Awake();
  for (const auto& p : priceUIs)
    if (p.buyButton) {
      // The handler keeps its own copy of the id, so it does not depend on the priceUIs element
      // staying in place.
      const std::string id = p.currencyId;
      priceClicks_.push_back(p.buyButton->onClick.Subscribe([this, id] { OnClickBuy(id); }));
    }
}

InGameProductData* UIInGameProductData::InGameProduct() const {
  return dynamic_cast<InGameProductData*>(productData.Get());
}

void UIInGameProductData::UpdateData() {
  UIProductData::UpdateData();
  InGameProductData* p = InGameProduct();
  if (!p) {
    engine::Log::Warning("[UIInGameProductData] productData is not InGameProductData");
    return;
  }
  for (auto& ui : priceUIs)
    if (engine::Text* t = ui.textPrice.Get()) t->text = p->GetPriceText(ui.currencyId);
}

void UIInGameProductData::UpdateBuyButtonInteractable() {
  UIProductData::UpdateBuyButtonInteractable();
  InGameProductData* p = InGameProduct();
  // Without a soft-currency product p is null and every separate buy button is disabled.
  for (auto& ui : priceUIs)
    if (engine::Button* b = ui.buyButton.Get()) b->interactable = p && p->CanBuy(ui.currencyId);
}

void UIInGameProductData::OnClickBuy(const std::string& currencyId) {
  InGameProductData* p = InGameProduct();
  if (!p) return;
  // The purchase may finish after this entry is gone, so the callback holds a Ref and asks it for
  // the entry again instead of capturing this.
  engine::Ref<UIProductData> self(this);
  p->Buy(currencyId, [self](bool success, const std::string& message) {
    if (UIProductData* alive = self.Get()) alive->BuyResult(success, message);
  });
}

}  // namespace game
