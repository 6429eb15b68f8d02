/*
 * Keeps balances and owned items in the preferences and saves them on each accepted change; a
 * currency that FindCurrency does not know reads 0 and cannot be set.
 */
#include "game/economy/PreferencesMonetizationSave.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/Preferences.h"
#include "game/economy/InGameCurrency.h"

namespace game {

ARENA_REGISTER_COMPONENT(PreferencesMonetizationSave);

int PreferencesMonetizationSave::GetCurrency(const std::string& name) {
  const InGameCurrencySetting* setting = FindCurrency(name);
  if (!setting) return 0;
  // A balance never stored reads as the start amount, and reading does not store it: with a
  // startAmount of 100 it is 100 until the first SetCurrency.
  return prefs().GetInt(CURRENCY_KEY_PREFIX + name, setting->startAmount);
}

void PreferencesMonetizationSave::SetCurrency(const std::string& name, int amount) {
  if (!FindCurrency(name)) return;
  prefs().SetInt(CURRENCY_KEY_PREFIX + name, amount);
  prefs().Save();
}

BaseMonetizationSave::PurchasedItems PreferencesMonetizationSave::GetPurchasedItems() {
  const std::string json = prefs().GetString(PURCHASED_ITEMS_KEY, "{}");
  bool ok = true;
  PurchasedItems items = PurchasedItems::FromJson(json, &ok);
  if (!ok)
    engine::Log::Error("[PreferencesMonetizationSave] Stored items are not readable JSON; reading none");
  return items;
}

void PreferencesMonetizationSave::SetPurchasedItems(const PurchasedItems& purchasedItems) {
  // A refused set returns before the preferences are touched, so the earlier one stays stored.
  if (!CanStore(purchasedItems, "[PreferencesMonetizationSave]")) return;
  const std::string json = purchasedItems.ToJson();
  engine::Log::Info("[PreferencesMonetizationSave] Saving Items To Json: {}", json);
  prefs().SetString(PURCHASED_ITEMS_KEY, json);
  prefs().Save();
}

}  // namespace game
