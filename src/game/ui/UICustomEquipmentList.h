#pragma once
// The equipment list of one container: an entry for every available piece of `containerIndex` (each
// piece once, in the catalogue's order), rebuilt whenever it is shown or retargeted. An entry's
// select button is greyed out and reads "Selected" while the saved loadout holds that piece.
#include <string>
#include <vector>

#include "game/data/ItemData.h"
#include "game/ui/UICustomEquipmentEntry.h"
#include "game/ui/UIItemSelectList.h"

namespace game {

class UICustomEquipmentList : public UIItemSelectList<UICustomEquipmentEntry, CustomEquipmentData> {
 public:
  int containerIndex = 0;

  void VisitFields(engine::FieldVisitor& v) override;
  void SetContainerIndex(int position);
  bool RemoveCustomEquipment(const std::string& id) { return Remove(id); }

 protected:
  const std::vector<CustomEquipmentData*>& Available() const override;
  bool InSlot(const CustomEquipmentData& piece) const override;
  void Bind(UICustomEquipmentEntry& entry, CustomEquipmentData* piece) override;
};

}  // namespace game
