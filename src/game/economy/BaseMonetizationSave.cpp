/*
 * Holds what the save variants share: the owned set with its JSON form, and the read, change and
 * write-back steps for balances and items. Those steps go through the virtual getters and setters,
 * so the storage format is left to the subclass. Nothing is cached between calls, and each change
 * rewrites the whole value.
 */
#include "game/economy/BaseMonetizationSave.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/EncryptionUtility.h"

namespace game {

bool BaseMonetizationSave::PurchasedItems::Remove(const std::string& itemName) {
  auto it = std::find(itemNames.begin(), itemNames.end(), itemName);
  if (it == itemNames.end()) return false;
  itemNames.erase(it);
  return true;
}

bool BaseMonetizationSave::PurchasedItems::Contains(std::string_view itemName) const {
  return std::find(itemNames.begin(), itemNames.end(), itemName) != itemNames.end();
}

std::string BaseMonetizationSave::PurchasedItems::ToJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["itemNames"] = itemNames;
  // Replacing instead of throwing: a dump must never throw out of the frame that saves.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> BaseMonetizationSave::PurchasedItems::FirstUnstorableItemName() const {
  for (const std::string& name : itemNames)
    if (!engine::IsValidUtf8(name)) return name;
  return std::nullopt;
}

// Without this check ToJson would store the id with replacement characters, and it would no longer
// match its product when read back.
bool BaseMonetizationSave::CanStore(const PurchasedItems& items, std::string_view logTag) {
  const auto bad = items.FirstUnstorableItemName();
  if (!bad) return true;
  engine::Log::Error(
      "{} Not saving the owned items: the item id {} is not valid UTF-8; the stored set is kept", logTag,
      engine::QuoteBytes(*bad));
  return false;
}

BaseMonetizationSave::PurchasedItems BaseMonetizationSave::PurchasedItems::FromJson(std::string_view json,
                                                                                    bool* ok) {
  PurchasedItems out;
  if (ok) *ok = true;
  json = EncryptionUtility::StripTrailingNuls(json);
  // The last argument turns exceptions off: bad text yields a discarded value, which the next
  // check catches.
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (ok) *ok = false;
    return out;
  }
  auto it = j.find("itemNames");
  // Still ok = true: an object whose "itemNames" is missing or not an array counts as an empty
  // set, not as unreadable text.
  if (it == j.end() || !it->is_array()) return out;
  // Entries that are not strings are dropped; order and duplicates are kept as stored.
  for (auto& name : *it)
    if (name.is_string()) out.itemNames.push_back(name.get<std::string>());
  return out;
}

bool BaseMonetizationSave::AddCurrency(const std::string& name, int amount) {
  if (!FindCurrency(name)) return false;
  // Summed wide so a huge reward cannot wrap a balance around to a negative or small value.
  const int64_t total = static_cast<int64_t>(GetCurrency(name)) + amount;
  // Tested before anything is written: a balance of 30 with -50 gives -20 and is refused, and
  // 2147483000 with 1000 gives 2147484000, above the int limit of 2147483647.
  if (total < 0 || total > std::numeric_limits<int>::max()) return false;
  SetCurrency(name, static_cast<int>(total));
  return true;
}

void BaseMonetizationSave::AddPurchasedItem(const std::string& itemName) {
  PurchasedItems items = GetPurchasedItems();
  // Add does not look for duplicates, so this test is what keeps an id from being listed twice.
  if (!items.Contains(itemName)) items.Add(itemName);
  SetPurchasedItems(items);
}

void BaseMonetizationSave::RemovePurchasedItem(const std::string& itemName) {
  PurchasedItems items = GetPurchasedItems();
  if (items.Contains(itemName)) items.Remove(itemName);
  SetPurchasedItems(items);
}

// Null means the id is not registered; callers test for it before they touch the store.
const InGameCurrencySetting* BaseMonetizationSave::FindCurrency(std::string_view name) const {
  return world().Service<CurrencyRegistry>().Find(name);
}

engine::Preferences& BaseMonetizationSave::prefs() const {
  return world().Service<engine::Preferences>();
}

}  // namespace game
