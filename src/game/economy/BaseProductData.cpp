/*
 * Visits the common product fields after the base asset's own, and works out the hash id from the
 * subclass's GetId on each call, caching nothing.
 */
#include "game/economy/BaseProductData.h"

#include "engine/core/Fields.h"
#include "game/economy/MonetizationUtils.h"

namespace game {

ARENA_REGISTER_ASSET(BaseProductData, engine::DataAsset);

void BaseProductData::VisitFields(engine::FieldVisitor& v) {
  engine::DataAsset::VisitFields(v);
  ARENA_FIELD(v, iconTexture);
  ARENA_FIELD(v, previewTexture);
  ARENA_FIELD(v, category);
}

int32_t BaseProductData::GetHashId() const {
  return MonetizationUtils::MakeHashId(GetId());
}

}  // namespace game
