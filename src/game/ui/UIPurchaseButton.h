#pragma once
// The buy button of a shop entry as the player sees it: it shows the price (in the theme's warning
// colour while the balance is short, "Owned" for an item the player can use) and opens the purchase dialog,
// which asks for confirmation or says what is missing. The entry's own buy rules are unchanged. A button
// for one named currency (`currencyId`) hides itself for a product with no price in that currency and
// once the product is owned, so an entry offers each way to pay once.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class InGameProductData;
class UIInGameProductData;
class UIPurchaseDialog;

class UIPurchaseButton : public engine::Component {
 public:
  engine::Ref<UIInGameProductData> entry;  // default: the entry above this button
  engine::Ref<engine::Text> textPrice;
  engine::Ref<UIPurchaseDialog> dialog;  // default: the one in the scene
  std::string currencyId;                // "" for the primary price
  std::string ownedText = "Owned";
  std::string affordableStyle = "button.buy";  // theme styles of the button
  std::string shortStyle = "button.short";

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnClick();

  // True when the product is an item already owned, which cannot be bought again.
  bool Owned() const;
  // Whether the product has a price in `currencyId`.
  bool HasPrice(const InGameProductData& product) const;

 private:
  engine::Subscription click_;
  engine::Ref<engine::Button> button_;
};

}  // namespace game
