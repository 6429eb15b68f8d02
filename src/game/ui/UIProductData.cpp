/*
 * Binds one product record to the elements of an entry and forwards a press on its button to the
 * record's purchase. The texts and pictures follow the record pointer, while the button state is
 * asked for again on each update. The outcome comes back through a callback and is passed to the
 * owning list.
 */
#include "game/ui/UIProductData.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/UIPicture.h"
#include "game/ui/UIProductList.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIProductData);

void UIProductData::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textTitle);
  ARENA_FIELD(v, textDescription);
  ARENA_FIELD(v, textPrice);
  ARENA_FIELD(v, iconImage);
  ARENA_FIELD(v, previewImage);
  ARENA_FIELD(v, buyButton);
  ARENA_FIELD(v, productData);
}

void UIProductData::Awake() {
  if (buyButton) buyClick_ = buyButton->onClick.Subscribe([this] { OnClickBuy(); });
}

void UIProductData::Update() {
  // Compares the record's pointer, not its contents: a field edited inside the same record does
  // not redraw the entry.
  if (productData.Get() != lastShown_) {
    UpdateData();
    lastShown_ = productData.Get();
  }
  UpdateBuyButtonInteractable();
}

void UIProductData::UpdateData() {
  BaseProductData* p = productData.Get();
  ShowProductRecord(p, textTitle.Get(), textDescription.Get(), textPrice.Get(), iconImage.Get(),
                    previewImage.Get());
}

void UIProductData::UpdateBuyButtonInteractable() {
  if (engine::Button* b = buyButton.Get()) b->interactable = productData && productData->CanBuy();
}

void UIProductData::OnClickBuy() {
  if (!productData) return;
  // The callback holds a Ref rather than this, because the result may arrive after the entry is
  // gone; it is then dropped.
  engine::Ref<UIProductData> self(this);
  productData->Buy([self](bool success, const std::string& message) {
    if (UIProductData* alive = self.Get()) alive->BuyResult(success, message);
  });
}

void UIProductData::BuyResult(bool success, const std::string& errorMessage) {
  UIProductList* l = list.Get();
  // An entry that was never filed in a list has nobody to notify, so its result ends here.
  if (!l) return;
  if (success)
    l->onPurchaseSuccess.Raise();
  else
    l->onPurchaseFail.Raise(errorMessage);
}

}  // namespace game
