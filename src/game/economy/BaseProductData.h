#pragma once
// Something the shop sells: an authored data asset with an id, a title, a description, pictures, a
// category and a price. Purchase results reach the caller only through the callback, before Buy
// returns: (true, "") on success, (false, "Cannot buy item.") on refusal.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/content/DataAsset.h"
#include "engine/content/TextureRef.h"

namespace game {

class BaseProductData : public engine::DataAsset {
 public:
  using BuyCallback = std::function<void(bool success, const std::string& message)>;
  static constexpr const char* CANNOT_BUY_MESSAGE = "Cannot buy item.";

  engine::TextureRef iconTexture;     // shown by the shop and loadout screens
  engine::TextureRef previewTexture;  // shown by the shop and loadout screens
  std::string category;               // the shop's category filter

  void VisitFields(engine::FieldVisitor& v) override;

  virtual std::string GetId() const = 0;
  virtual std::string GetTitle() const = 0;
  virtual std::string GetDescription() const = 0;
  virtual std::string GetPriceText() const = 0;
  virtual bool CanBuy() const = 0;
  // `callback` may be empty.
  virtual void Buy(BuyCallback callback) = 0;

  // MonetizationUtils::MakeHashId(GetId()): how items are named in remote calls.
  int32_t GetHashId() const;
};

}  // namespace game
