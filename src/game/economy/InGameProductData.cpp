/*
 * Prices, sells and records ownership of products paid for with in-game currency. Prices() merges
 * the authored prices into one list, which CanBuy tests against the balances in the save and Buy
 * charges from. A purchase runs in a fixed order: a hook may take it over entirely, otherwise it
 * is checked, charged, granted through AddPurchasedItem and reported to the callback. Balances and
 * ownership live in the save, so without one nothing can be bought and nothing counts as owned.
 */
#include "game/economy/InGameProductData.h"

#include <limits>

#include "engine/core/World.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/MonetizationManager.h"

namespace game {

ARENA_REGISTER_ASSET(InGameProductData, BaseProductData);

namespace {

// The amount to pass to AddCurrency to charge a price (INT_MIN cannot be negated).
int Charge(int amount) {
  // A price of 250 is charged as -250, since AddCurrency takes a signed change.
  return amount == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -amount;
}

}  // namespace

InGameProductData::Hooks* InGameProductData::PurchaseHooks() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<Hooks>() : nullptr;
}

void InGameProductData::VisitFields(engine::FieldVisitor& v) {
  BaseProductData::VisitFields(v);
  ARENA_FIELD(v, title);
  ARENA_FIELD(v, description);
  ARENA_FIELD(v, pricesOption);
  ARENA_FIELD(v, price);
  ARENA_FIELD(v, prices);
  ARENA_FIELD(v, canBuyOnlyOnce);
}

const InGameProductData::PriceList& InGameProductData::Prices() const {
  if (cachePrices_) return *cachePrices_;
  PriceList list;
  // Entries without an id are dropped. A price of 100 GOLD followed by prices of 5 GEM and 80 GOLD
  // gives GOLD 80, GEM 5.
  auto set = [&list](const InGameCurrency& c) {
    if (c.id.empty()) return;
    for (auto& entry : list)
      if (entry.first == c.id) {
        entry.second = c.amount;
        return;
      }
    list.emplace_back(c.id, c.amount);
  };
  set(price);
  for (const auto& c : prices) set(c);
  cachePrices_ = std::move(list);
  return *cachePrices_;
}

std::string InGameProductData::FormatAmount(int amount) {
  const bool negative = amount < 0;
  // Widened to 64 bits before negating, because the magnitude of INT_MIN does not fit in an int.
  std::string digits =
      std::to_string(negative ? -static_cast<int64_t>(amount) : static_cast<int64_t>(amount));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: in "1500" that is at i = 1,
    // giving "1,500".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

std::string InGameProductData::GetPriceText() const {
  CurrencyRegistry* registry = MonetizationManager::Currencies();
  const InGameCurrencySetting* setting = registry ? registry->Find(price.id) : nullptr;
  if (!setting) return "N/A";
  return FormatAmount(price.amount) + setting->symbol;
}

std::string InGameProductData::GetPriceText(const std::string& currencyId) const {
  CurrencyRegistry* registry = MonetizationManager::Currencies();
  const InGameCurrencySetting* setting = registry ? registry->Find(currencyId) : nullptr;
  if (!setting) return "N/A";
  for (const auto& [id, amount] : Prices())
    if (id == currencyId) return FormatAmount(amount) + setting->symbol;
  return "N/A";
}

bool InGameProductData::CanBuy() const {
  BaseMonetizationSave* save = MonetizationManager::Save();
  if (!save) return false;
  const PriceList& list = Prices();
  // An empty price list gives opposite answers: Alternative finds nothing to pay with and stays
  // false, while Requisite has nothing that can fail and is true.
  bool result = false;
  switch (pricesOption) {
    case PricesOption::Alternative:
      for (const auto& [id, amount] : list)
        if (save->GetCurrency(id) >= amount) {
          result = true;
          break;
        }
      break;
    case PricesOption::Requisite:
      result = true;
      for (const auto& [id, amount] : list)
        if (save->GetCurrency(id) < amount) {
          result = false;
          break;
        }
      break;
  }
  if (result && canBuyOnlyOnce && IsBought()) return false;
  return result;
}

// With Requisite one currency cannot pay alone, so the id is ignored and the whole list is tested.
bool InGameProductData::CanBuy(const std::string& currencyId) const {
  if (pricesOption == PricesOption::Requisite) return CanBuy();
  BaseMonetizationSave* save = MonetizationManager::Save();
  if (!save) return false;
  if (canBuyOnlyOnce && IsBought()) return false;
  for (const auto& [id, amount] : Prices())
    if (id == currencyId) return save->GetCurrency(currencyId) >= amount;
  return false;
}

void InGameProductData::Buy(BuyCallback callback) {
  // A set hook replaces everything below, including the CanBuy check, the charge, the grant and
  // the callback.
  if (Hooks* hooks = PurchaseHooks(); hooks && hooks->OverrideBuyFunction) {
    hooks->OverrideBuyFunction(*this, callback);
    return;
  }
  if (!CanBuy()) {
    if (callback) callback(false, CANNOT_BUY_MESSAGE);
    return;
  }
  BaseMonetizationSave* save = MonetizationManager::Save();  // CanBuy answered true, so there is one
  // Uses the same list order and comparison as CanBuy, so an affordable entry is found. The loop
  // stops after one charge, or every other affordable currency would be taken too.
  if (pricesOption == PricesOption::Alternative) {
    for (const auto& [id, amount] : Prices())
      if (save->GetCurrency(id) >= amount) {
        save->AddCurrency(id, Charge(amount));
        break;
      }
  } else {
    for (const auto& [id, amount] : Prices()) save->AddCurrency(id, Charge(amount));
  }
  // Virtual, so a package also hands out its contents here. It comes after the charge, so currency
  // inside a package cannot help pay for it.
  AddPurchasedItem();
  if (callback) callback(true, "");
}

void InGameProductData::Buy(const std::string& currencyId, BuyCallback callback) {
  if (Hooks* hooks = PurchaseHooks(); hooks && hooks->OverrideBuyWithCurrencyIdFunction) {
    hooks->OverrideBuyWithCurrencyIdFunction(*this, currencyId, callback);
    return;
  }
  // Passing on to the other overload means its hook, OverrideBuyFunction, can still take over this
  // purchase.
  if (pricesOption == PricesOption::Requisite) {
    Buy(std::move(callback));
    return;
  }
  if (!CanBuy(currencyId)) {
    if (callback) callback(false, CANNOT_BUY_MESSAGE);
    return;
  }
  BaseMonetizationSave* save = MonetizationManager::Save();
  // Prices() holds each currency at most once, so the amount charged is the one CanBuy compared.
  for (const auto& [id, amount] : Prices())
    if (id == currencyId) {
      save->AddCurrency(id, Charge(amount));
      break;
    }
  AddPurchasedItem();
  if (callback) callback(true, "");
}

// Ownership is looked up by id in the save on each call, not cached in the asset.
bool InGameProductData::IsBought() const {
  BaseMonetizationSave* save = MonetizationManager::Save();
  return save && save->GetPurchasedItems().Contains(GetId());
}

void InGameProductData::AddPurchasedItem() {
  if (BaseMonetizationSave* save = MonetizationManager::Save()) save->AddPurchasedItem(GetId());
}

void InGameProductData::RemovePurchasedItem() {
  if (BaseMonetizationSave* save = MonetizationManager::Save()) save->RemovePurchasedItem(GetId());
}

}  // namespace game
