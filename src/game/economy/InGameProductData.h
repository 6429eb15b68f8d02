#pragma once
// A product bought with soft currency. Its id is the data asset's name, which is what the owned set
// stores, so product asset names must be unique. Prices: the primary `price` first, then `prices`
// (a repeated currency keeps its first place and takes the later amount); with Alternative any one of
// them buys the product (the first affordable one is charged), with Requisite all are paid together.
// The price list is built on first use and never rebuilt.
//
// Item records (characters, heads, weapons, equipment) derive from this. Overriding one of CanBuy or
// Buy hides its other overload: bring both in with `using`.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"
#include "game/economy/BaseProductData.h"
#include "game/economy/InGameCurrency.h"

namespace game {

ARENA_ENUM(PricesOption, Alternative = 0, Requisite = 1)

class InGameProductData : public BaseProductData {
 public:
  // Currency id to amount, in insertion order.
  using PriceList = std::vector<std::pair<std::string, int>>;
  // Replacements for the whole purchase, per runtime (see PurchaseHooks()). No part of the game sets
  // them; they exist for platform stores.
  using OverrideBuy = std::function<void(InGameProductData& product, const BuyCallback& callback)>;
  using OverrideBuyWithCurrencyId = std::function<void(
      InGameProductData& product, const std::string& currencyId, const BuyCallback& callback)>;
  struct Hooks {
    OverrideBuy OverrideBuyFunction;
    OverrideBuyWithCurrencyId OverrideBuyWithCurrencyIdFunction;
  };
  // The current runtime's hooks; nullptr outside a runtime.
  static Hooks* PurchaseHooks();

  std::string title;
  std::string description;
  PricesOption pricesOption = PricesOption::Alternative;
  InGameCurrency price;
  std::vector<InGameCurrency> prices;
  bool canBuyOnlyOnce = false;

  void VisitFields(engine::FieldVisitor& v) override;

  const PriceList& Prices() const;

  std::string GetId() const override { return name(); }
  std::string GetTitle() const override { return title; }
  std::string GetDescription() const override { return description; }
  // The primary price with digit grouping and the currency's symbol ("1,500G"); "N/A" when its
  // currency is not registered.
  std::string GetPriceText() const override;
  // The price in one currency the same way; "N/A" when the product has no such price or the
  // currency is not registered.
  std::string GetPriceText(const std::string& currencyId) const;
  bool CanBuy() const override;
  virtual bool CanBuy(const std::string& currencyId) const;
  void Buy(BuyCallback callback) override;
  virtual void Buy(const std::string& currencyId, BuyCallback callback);

  virtual bool IsBought() const;
  virtual void AddPurchasedItem();
  virtual void RemovePurchasedItem();

  // Grouped thousands, no decimals: 1500 → "1,500".
  static std::string FormatAmount(int amount);

 private:
  mutable std::optional<PriceList> cachePrices_;
};

}  // namespace game
