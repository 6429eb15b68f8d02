#pragma once
// The plain save: balances as preference integers under "SaveCurrency_" + id, the owned set as
// readable JSON under "SavePurchasedItems".
#include "game/economy/BaseMonetizationSave.h"

namespace game {

class PreferencesMonetizationSave : public BaseMonetizationSave {
 public:
  static constexpr const char* CURRENCY_KEY_PREFIX = "SaveCurrency_";
  static constexpr const char* PURCHASED_ITEMS_KEY = "SavePurchasedItems";

  int GetCurrency(const std::string& name) override;
  void SetCurrency(const std::string& name, int amount) override;
  PurchasedItems GetPurchasedItems() override;
  void SetPurchasedItems(const PurchasedItems& purchasedItems) override;
};

}  // namespace game
