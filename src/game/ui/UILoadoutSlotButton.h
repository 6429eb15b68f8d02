#pragma once
// A loadout slot chip: retargets the weapon list to a weapon slot, or the equipment list to an
// equipment container, and shows that list in place of the other.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace game {

class UIWeaponSelectList;
class UICustomEquipmentList;

class UILoadoutSlotButton : public engine::Component {
 public:
  engine::Ref<UIWeaponSelectList> weaponList;
  engine::Ref<UICustomEquipmentList> equipmentList;
  bool equipment = false;  // false: a weapon slot, true: an equipment container
  int position = 0;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnClick();

 private:
  engine::Subscription click_;
};

}  // namespace game
