#pragma once
// A shop list: entries for its products, in authored order, under category dividers. Products whose
// asset names share their first three characters form one group under one divider (showing the
// category in upper case), so the order of `products` decides the grouping. Entries placed by hand
// (`uiProducts`) survive the rebuild at creation. A purchase started from an entry ends in
// onPurchaseSuccess or onPurchaseFail(message), which screens use for feedback.
#include <map>
#include <string>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/content/TemplateRef.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/economy/BaseProductData.h"

namespace game {

class UIProductData;

class UIProductList : public engine::Component {
 public:
  std::vector<engine::AssetRef<BaseProductData>> products;
  engine::TemplateRef<UIProductData> entryTemplate;
  engine::TemplateRef<> DividerTemplate;
  engine::Ref<engine::GameObject> container;
  std::vector<engine::Ref<UIProductData>> uiProducts;
  // Shops whose asset names do not share prefixes per category set this: a divider that would repeat
  // the category shown by the divider made just before it is left out. Off, every group gets one.
  bool mergeDividers = false;
  engine::Event<> onPurchaseSuccess;
  engine::Event<const std::string&> onPurchaseFail;

  void VisitFields(engine::FieldVisitor& v) override;
  // Builds the list: clears the container (keeping uiProducts), adds every product, links uiProducts.
  void Awake() override;

  // Skips a missing product and one already listed.
  void AddProduct(BaseProductData* product);
  // False for an empty id or one that is not listed.
  bool RemoveProduct(const std::string& id);
  void ClearProducts();
  // Files an entry under its product's id (an entry without a product is skipped with a warning).
  void SetupUIProductData(UIProductData* entry);
  std::vector<UIProductData*> GetUIs() const;
  // The entry of a product id, or nullptr.
  UIProductData* Find(const std::string& id) const;
  // The dividers made so far, in order.
  std::vector<engine::GameObject*> Dividers() const;

 private:
  engine::GameObject* Container();

  std::map<std::string, engine::Ref<UIProductData>> UIs;
  std::vector<std::string> order_;  // ids in the order they were filed
  std::vector<engine::Ref<engine::GameObject>> dividers_;
  BaseProductData* prevProduct = nullptr;
  std::string lastDividerText_;
};

}  // namespace game
