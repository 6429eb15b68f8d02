#pragma once
// The encrypted save: balances and the owned set as AES ciphertext (Base64) with a fresh IV text per
// write, stored in clear beside it:
//   "AesSaveCurrency_" + id, "AesSaveCurrencyIV_" + id, "AesSavePurchasedItems", "AesSavePurchasedItemsIV".
// It only keeps values from being read or edited casually; it does not detect tampering.
//
// `salt` is the AES key text, configured on the component: its UTF-8 bytes are the key, so it must be
// 16, 24 or 32 bytes long, and must stay the same across runs or earlier data reads as 0. A key of any
// other length is reported when the component wakes; such a save reads start amounts (or 0 for stored
// values) and refuses every write, so nothing stored is damaged.
#include <string>

#include "game/economy/BaseMonetizationSave.h"

namespace game {

class AesPreferencesMonetizationSave : public BaseMonetizationSave {
 public:
  static constexpr const char* CURRENCY_KEY_PREFIX = "AesSaveCurrency_";
  static constexpr const char* CURRENCY_IV_KEY_PREFIX = "AesSaveCurrencyIV_";
  static constexpr const char* PURCHASED_ITEMS_KEY = "AesSavePurchasedItems";
  static constexpr const char* PURCHASED_ITEMS_IV_KEY = "AesSavePurchasedItemsIV";

  std::string salt;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  // True when `salt` is a usable AES key; logs the problem once per key text otherwise.
  bool HasUsableKey();

  int GetCurrency(const std::string& name) override;
  void SetCurrency(const std::string& name, int amount) override;
  bool AddCurrency(const std::string& name, int amount) override;
  PurchasedItems GetPurchasedItems() override;
  void SetPurchasedItems(const PurchasedItems& purchasedItems) override;

 private:
  std::string reportedSalt_;
  bool reported_ = false;
};

}  // namespace game
