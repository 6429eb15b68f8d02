#pragma once
// A shop entry for a soft-currency product, with one price text and buy button per currency in which
// it can be bought separately. A product that is not a soft-currency product shows the plain entry and
// a warning.
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/ui/UIProductData.h"

namespace game {

class InGameProductData;

struct PriceUI {
  std::string currencyId;
  engine::Ref<engine::Text> textPrice;
  engine::Ref<engine::Button> buyButton;

  void VisitFields(engine::FieldVisitor& v);
};

class UIInGameProductData : public UIProductData {
 public:
  std::vector<PriceUI> priceUIs;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  void UpdateData() override;
  void UpdateBuyButtonInteractable() override;
  using UIProductData::OnClickBuy;
  void OnClickBuy(const std::string& currencyId);
  // The product as a soft-currency product, or nullptr.
  InGameProductData* InGameProduct() const;

 private:
  std::vector<engine::Subscription> priceClicks_;
};

}  // namespace game
