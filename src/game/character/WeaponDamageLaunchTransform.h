#pragma once
// Marks the muzzle of a weapon model: the point its damage entities start from. The character model
// collects it when it mounts the weapon.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class WeaponDamageLaunchTransform : public engine::Component {
 public:
  engine::Ref<engine::GameObject> damageLaunchTransform;
  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
