/*
 * Grants what a bought package contains: ownership first, then currencies, then each product
 * through its own AddPurchasedItem, so nested packages unfold recursively.
 */
#include "game/economy/InGamePackageData.h"

#include "engine/core/Log.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"

namespace game {

ARENA_REGISTER_ASSET(InGamePackageData, InGameProductData);

void InGamePackageData::VisitFields(engine::FieldVisitor& v) {
  InGameProductData::VisitFields(v);
  ARENA_FIELD(v, currencies);
  ARENA_FIELD(v, items);
}

void InGamePackageData::AddPurchasedItem() {
  if (granting_) {
    // Authored content can nest a package in itself; granting it again would never end.
    engine::Log::Error("[InGamePackageData] package {} contains itself; its contents are granted once",
                       name());
    return;
  }
  // Held for the whole recursion: if package A holds B and B holds A, the inner call on A finds it
  // set and returns.
  granting_ = true;
  InGameProductData::AddPurchasedItem();
  if (BaseMonetizationSave* save = MonetizationManager::Save())
    for (const auto& c : currencies) save->AddCurrency(c.id, c.amount);
  // Contents are granted without a price or canBuyOnlyOnce check; unset references are skipped.
  for (const auto& item : items)
    if (item) item->AddPurchasedItem();
  granting_ = false;
}

}  // namespace game
