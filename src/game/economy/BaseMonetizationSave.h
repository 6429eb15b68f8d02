#pragma once
// The currency and purchase save: the player's soft-currency balances and owned products, kept in the
// preferences store. It holds nothing in memory: every read goes to the store and every write is
// flushed before it returns. Only currencies of the runtime's CurrencyRegistry can be read or written;
// one that was never stored reads as its start amount. The variant in use is the save component on
// the monetization manager's object.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Preferences;
}

namespace game {

struct InGameCurrencySetting;

class BaseMonetizationSave : public engine::Component {
 public:
  // The ids of owned products, in the order they were added.
  class PurchasedItems {
   public:
    std::vector<std::string> itemNames;

    // Appends without a duplicate check (callers check first).
    void Add(const std::string& itemName) { itemNames.push_back(itemName); }
    // Removes the first occurrence.
    bool Remove(const std::string& itemName);
    bool Contains(std::string_view itemName) const;
    void Clear() { itemNames.clear(); }

    // {"itemNames":[...]} without whitespace. JSON text holds only UTF-8: an id that is not valid
    // UTF-8 (see FirstUnstorableItemName) is written with U+FFFD in place of its bad bytes.
    std::string ToJson() const;
    // The first id that is not valid UTF-8, which the stored form cannot hold; nothing when all are.
    std::optional<std::string> FirstUnstorableItemName() const;
    // Trailing NULs are ignored; an object without "itemNames" is the empty set. Text that is not a
    // JSON object answers the empty set with ok = false.
    static PurchasedItems FromJson(std::string_view json, bool* ok = nullptr);
  };

  // Unregistered ids read 0.
  virtual int GetCurrency(const std::string& name) = 0;
  // Unregistered ids are ignored.
  virtual void SetCurrency(const std::string& name, int amount) = 0;
  // Adds a signed amount. False, changing nothing, for an unregistered id or when the balance would
  // go below 0 (an overdraft is refused whole) or beyond the largest balance.
  virtual bool AddCurrency(const std::string& name, int amount);
  virtual PurchasedItems GetPurchasedItems() = 0;
  virtual void SetPurchasedItems(const PurchasedItems& purchasedItems) = 0;
  // Reads the set, adds the id when missing and writes the whole set back.
  virtual void AddPurchasedItem(const std::string& itemName);
  // Reads the set, removes the id when present and writes the whole set back.
  virtual void RemovePurchasedItem(const std::string& itemName);

 protected:
  const InGameCurrencySetting* FindCurrency(std::string_view name) const;
  // False, with an error logged under `logTag`, when `items` holds an id the stored form cannot hold:
  // the save then writes nothing and the stored set stays as it was.
  static bool CanStore(const PurchasedItems& items, std::string_view logTag);
  engine::Preferences& prefs() const;
};

}  // namespace game
