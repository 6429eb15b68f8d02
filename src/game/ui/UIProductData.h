#pragma once
// One entry of a shop list: shows a product's title, description, price and pictures, and buys it.
// Every frame it refreshes its texts when the product changed since it last showed one, and its buy
// button always, so a balance changed elsewhere is reflected at once: the button is clickable exactly
// when the product can be bought. A purchase's result goes to the list's notifications.
#include <string>

#include "engine/content/AssetRef.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/economy/BaseProductData.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class UIProductList;

class UIProductData : public engine::Component {
 public:
  engine::Ref<engine::Text> textTitle;
  engine::Ref<engine::Text> textDescription;
  engine::Ref<engine::Text> textPrice;
  engine::Ref<engine::Image> iconImage;
  engine::Ref<engine::Image> previewImage;
  engine::Ref<engine::Button> buyButton;
  engine::AssetRef<BaseProductData> productData;
  engine::Ref<UIProductList> list;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  virtual void UpdateData();
  virtual void UpdateBuyButtonInteractable();
  virtual void OnClickBuy();
  void BuyResult(bool success, const std::string& errorMessage);

 protected:
  BaseProductData* lastShown_ = nullptr;

 private:
  engine::Subscription buyClick_;
};

}  // namespace game
