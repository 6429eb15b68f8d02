/*
 * Supplies the default match settings and exposes the fields of the settings and their currency
 * rewards to a field visitor. Both visit methods pass members by name, one after the other.
 * Defaults shares a single read-only instance whose values are the initialisers in the struct.
 */
#include "game/character/GameplaySettings.h"

#include "engine/core/Fields.h"

namespace game {

void RewardCurrency::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, currencyId);
  ARENA_FIELD(v, amount);
}

// The instance is built on the first call and lives until the program ends, so the reference may
// be kept.
const GameplaySettings& GameplaySettings::Defaults() {
  static const GameplaySettings defaults;
  return defaults;
}

// A setting added to the struct must be listed here too, or visitors will not see it.
void GameplaySettings::VisitSettings(engine::FieldVisitor& v) {
  ARENA_FIELD(v, maxLevel);
  ARENA_FIELD(v, exp);
  ARENA_FIELD(v, rewardExp);
  ARENA_FIELD(v, rewardCurrencies);
  ARENA_FIELD(v, killScore);
  ARENA_FIELD(v, baseMaxHp);
  ARENA_FIELD(v, baseMaxArmor);
  ARENA_FIELD(v, baseMoveSpeed);
  ARENA_FIELD(v, baseDamageReduceRecoil);
  ARENA_FIELD(v, baseWeaponDamageRate);
  ARENA_FIELD(v, baseReduceDamageRate);
  ARENA_FIELD(v, baseArmorReduceDamage);
  ARENA_FIELD(v, maxWeaponDamageRate);
  ARENA_FIELD(v, maxReduceDamageRate);
  ARENA_FIELD(v, maxArmorReduceDamage);
  ARENA_FIELD(v, addingStatPoint);
  ARENA_FIELD(v, minAttackVaryRate);
  ARENA_FIELD(v, maxAttackVaryRate);
  ARENA_FIELD(v, watchAdsRespawnAvailable);
  ARENA_FIELD(v, respawnDuration);
  ARENA_FIELD(v, invincibleDuration);
  ARENA_FIELD(v, autoReload);
  ARENA_FIELD(v, autoPickup);
  ARENA_FIELD(v, respawnPickedupItems);
}

}  // namespace game
