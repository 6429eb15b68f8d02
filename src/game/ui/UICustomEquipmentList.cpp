/*
 * Fits the shared item list to equipment: it supplies the pieces from GameInstance, accepts those
 * whose containerIndex matches its own, and ties an entry to its piece.
 */
#include "game/ui/UICustomEquipmentList.h"

#include "engine/core/TypeRegistry.h"
#include "game/data/GameInstance.h"

namespace game {

ARENA_REGISTER_COMPONENT(UICustomEquipmentList);

void UICustomEquipmentList::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, containerIndex);
  VisitListFields(v);
}

// InSlot filters by containerIndex, so the index must be set before the rebuild.
void UICustomEquipmentList::SetContainerIndex(int position) {
  containerIndex = position;
  Rebuild();
}

const std::vector<CustomEquipmentData*>& UICustomEquipmentList::Available() const {
  return GameInstance::AvailableCustomEquipments();
}

bool UICustomEquipmentList::InSlot(const CustomEquipmentData& piece) const {
  return piece.containerIndex == containerIndex;
}

void UICustomEquipmentList::Bind(UICustomEquipmentEntry& entry, CustomEquipmentData* piece) {
  entry.customEquipmentData = piece;
  // The entry needs this link to refresh the list's selection after a click.
  entry.list = this;
}

}  // namespace game
