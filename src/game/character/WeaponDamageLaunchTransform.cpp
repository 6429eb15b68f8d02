/*
 * Exposes the launch point reference to field visitors and registers the component type, so
 * templates can carry it.
 */
#include "game/character/WeaponDamageLaunchTransform.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"

namespace game {

void WeaponDamageLaunchTransform::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, damageLaunchTransform);
}

ARENA_REGISTER_COMPONENT(WeaponDamageLaunchTransform);

}  // namespace game
