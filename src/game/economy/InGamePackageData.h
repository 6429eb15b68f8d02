#pragma once
// A product that, when bought, grants currencies and further products (which may be packages too).
#include <vector>

#include "engine/content/AssetRef.h"
#include "game/economy/InGameProductData.h"

namespace game {

class InGamePackageData : public InGameProductData {
 public:
  std::vector<InGameCurrency> currencies;
  std::vector<engine::AssetRef<InGameProductData>> items;

  void VisitFields(engine::FieldVisitor& v) override;

  // Records the package as owned, then adds its currencies and grants each of its products in order
  // (a package inside it grants its own contents). A package that contains itself is granted once.
  void AddPurchasedItem() override;

 private:
  bool granting_ = false;
};

}  // namespace game
