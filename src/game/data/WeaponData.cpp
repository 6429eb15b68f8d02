/*
 * Exposes the authored weapon and attack fields to the field visitor and picks an attack at
 * random. SetupAnimations has to run before GetRandomAttackAnimation, which reads the map built
 * there and not the authored list.
 */
#include "game/data/WeaponData.h"

#include <iterator>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

void AttackAnimation::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, actionId);
  ARENA_FIELD(v, animationDuration);
  ARENA_FIELD(v, launchDuration);
  ARENA_FIELD(v, speed);
  ARENA_FIELD(v, isAnimationForLeftHandWeapon);
}

void WeaponData::VisitFields(engine::FieldVisitor& v) {
  ItemData::VisitFields(v);
  ARENA_FIELD(v, equipPosition);
  ARENA_FIELD(v, rightHandObject);
  ARENA_FIELD(v, leftHandObject);
  ARENA_FIELD(v, shieldObject);
  ARENA_FIELD(v, attackAnimations);
  ARENA_FIELD(v, damageTemplate);
  ARENA_FIELD(v, damage);
  ARENA_FIELD(v, reloadOneAmmoAtATime);
  ARENA_FIELD(v, reloadDuration);
  ARENA_FIELD(v, unlimitAmmo);
  ARENA_FIELD(v, maxAmmo);
  ARENA_FIELD(v, maxReserveAmmo);
  ARENA_FIELD(v, spread);
  ARENA_FIELD(v, staggerX);
  ARENA_FIELD(v, staggerY);
  ARENA_FIELD(v, attackFx);
  ARENA_FIELD(v, clipOutFx);
  ARENA_FIELD(v, clipInFx);
  ARENA_FIELD(v, emptyFx);
  ARENA_FIELD(v, weaponAnimId);
}

// The map holds copies, so later edits to attackAnimations show only after another call; clearing
// first drops ids that are gone.
void WeaponData::SetupAnimations() {
  AttackAnimations.clear();
  for (const auto& a : attackAnimations) AttackAnimations[a.actionId] = a;
}

AttackAnimation WeaponData::GetRandomAttackAnimation() const {
  if (AttackAnimations.empty()) {
    engine::Log::Error("[WeaponData] {} has no attack animations", name());
    return {};
  }
  engine::World* w = engine::World::Current();
  // The upper bound is exclusive: three entries give 0, 1 or 2. Without a World the pick is 0, the
  // lowest action id, since the map is ordered by id.
  const int pick = w ? w->random().Range(0, static_cast<int>(AttackAnimations.size())) : 0;
  return std::next(AttackAnimations.begin(), pick)->second;
}

ARENA_REGISTER_ASSET(WeaponData, ItemData);

}  // namespace game
