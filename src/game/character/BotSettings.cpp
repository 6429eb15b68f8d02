/*
 * Presents the bot's tuning values to a field visitor; BotEntity calls this between the
 * character's own fields and its bonus stats.
 */
#include "game/character/BotSettings.h"

#include "engine/core/Fields.h"

namespace game {

void BotSettings::VisitSettings(engine::FieldVisitor& v) {
  ARENA_FIELD(v, minimumAttackRange);
  ARENA_FIELD(v, updateMovementDuration);
  ARENA_FIELD(v, attackDuration);
  ARENA_FIELD(v, forgetEnemyDuration);
  ARENA_FIELD(v, randomDashDurationMin);
  ARENA_FIELD(v, randomDashDurationMax);
  ARENA_FIELD(v, randomMoveDistanceMin);
  ARENA_FIELD(v, randomMoveDistanceMax);
  // Also the radius in which BotBrain searches for enemies, besides being the lower bound of the
  // offset kept from one.
  ARENA_FIELD(v, detectEnemyDistanceMin);
  ARENA_FIELD(v, detectEnemyDistanceMax);
  ARENA_FIELD(v, turnSpeed);
  ARENA_FIELD(v, navigationAreas);
  ARENA_FIELD(v, characteristic);
  ARENA_FIELD(v, isFixRandomMoveAroundPoint);
  ARENA_FIELD(v, fixRandomMoveAroundPoint);
  ARENA_FIELD(v, fixRandomMoveAroundDistance);
}

}  // namespace game
