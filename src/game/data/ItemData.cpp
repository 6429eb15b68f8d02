/*
 * Lets each kind of item visit its authored fields and decides whether an item is usable and can
 * be bought. Each VisitFields calls its base class first, so inherited fields precede the item's
 * own.
 */
#include "game/data/ItemData.h"

#include "engine/content/DataAsset.h"
#include "engine/core/Fields.h"

namespace game {

void ItemData::VisitFields(engine::FieldVisitor& v) {
  InGameProductData::VisitFields(v);
  ARENA_FIELD(v, isLock);
  ARENA_FIELD(v, stats);
}

bool ItemData::IsUnlock() const {
  // Ownership is asked only for locked items; an unlocked one is usable without being bought.
  return !isLock || IsBought();
}

bool ItemData::CanBuy() const {
  // The flag is a run-time cache on the record, set by the question itself.
  const_cast<ItemData*>(this)->canBuyOnlyOnce = true;
  return InGameProductData::CanBuy();
}

void CharacterData::VisitFields(engine::FieldVisitor& v) {
  ItemData::VisitFields(v);
  ARENA_FIELD(v, modelObject);
}

void HeadData::VisitFields(engine::FieldVisitor& v) {
  ItemData::VisitFields(v);
  ARENA_FIELD(v, modelObject);
}

void CustomEquipmentData::VisitFields(engine::FieldVisitor& v) {
  ItemData::VisitFields(v);
  ARENA_FIELD(v, containerIndex);
  ARENA_FIELD(v, modelObject);
}

// The second argument names the direct base class.
ARENA_REGISTER_ASSET(ItemData, InGameProductData);
ARENA_REGISTER_ASSET(CharacterData, ItemData);
ARENA_REGISTER_ASSET(HeadData, ItemData);
ARENA_REGISTER_ASSET(CustomEquipmentData, ItemData);

}  // namespace game
