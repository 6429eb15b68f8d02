#pragma once
// Asks before a shop purchase: "Buy Knight?" with the price and the balance, confirm or cancel. When
// the balance is short it says so instead ("Not enough Gold. Knight costs 2,000G and you have 500G."),
// and an owned item is reported as owned. A confirmed purchase goes through the entry, so its list
// raises its notifications; the result is shown in the message dialog, and the catalogue's lists are
// rebuilt so that a bought item can be equipped at once.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/ui/UIBase.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class InGameProductData;
class UIInGameProductData;
class UIMainMenu;
class UIMessageDialog;

class UIPurchaseDialog : public UIBase {
 public:
  engine::Ref<engine::Text> textTitle;
  engine::Ref<engine::Text> textMessage;
  engine::Ref<engine::Image> iconImage;
  engine::Ref<engine::Button> confirmButton;
  engine::Ref<engine::Button> cancelButton;
  engine::Ref<UIMessageDialog> messageDialog;
  engine::Ref<UIMainMenu> uiMainMenu;  // default: the one in the scene

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Starts a purchase of the entry's product (in `currencyId`, "" for its own price rule).
  void Ask(UIInGameProductData* entry, const std::string& currencyId = {});
  void Confirm();
  void Cancel() { Hide(); }

  // What a player is told when the balance is short.
  static std::string ShortBalanceMessage(const InGameProductData& product, const std::string& currencyId);

 private:
  void Tell(const std::string& message);
  void OnResult(bool success, const std::string& message);

  engine::Ref<UIInGameProductData> pending_;
  std::string pendingCurrency_;
  engine::Subscription confirm_, cancel_;
};

}  // namespace game
