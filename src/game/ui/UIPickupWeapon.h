#pragma once
// One weapon lying at the local player's feet, in the match screen's pickup list: the pickup's weapon
// (title, icon) and rounds, and pressing it asks the master client to hand that pickup over.
#include "game/ui/UIWeaponSelectEntry.h"

namespace game {

class UIPickupWeapon : public UIWeaponSelectEntry {
 public:
  engine::Ref<engine::Text> ammoAmount;
  // The pickup it stands for (a component that is IPickable), set by the match screen.
  engine::Ref<engine::Component> pickupEntity;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
  void OnClickSelectWeapon() override;
  // Hands the entry its pickup (nullptr empties it) and shows it at once.
  void SetPickupEntity(engine::Component* pickup);

 private:
  void ShowPickup();
};

}  // namespace game
