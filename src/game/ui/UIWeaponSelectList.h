#pragma once
// The loadout list of one weapon slot: an entry for every available weapon of `equipPosition` (each
// weapon once, in the catalogue's order), rebuilt whenever it is shown or retargeted. An entry's
// select button is greyed out and reads "Selected" while the saved loadout holds that weapon.
#include <string>
#include <vector>

#include "game/data/WeaponData.h"
#include "game/ui/UIItemSelectList.h"
#include "game/ui/UIWeaponSelectEntry.h"

namespace game {

class UIWeaponSelectList : public UIItemSelectList<UIWeaponSelectEntry, WeaponData> {
 public:
  int equipPosition = 0;

  void VisitFields(engine::FieldVisitor& v) override;
  void SetEquipPosition(int position);
  bool RemoveWeapon(const std::string& id) { return Remove(id); }

 protected:
  const std::vector<WeaponData*>& Available() const override;
  bool InSlot(const WeaponData& weapon) const override;
  void Bind(UIWeaponSelectEntry& entry, WeaponData* weapon) override;
};

}  // namespace game
