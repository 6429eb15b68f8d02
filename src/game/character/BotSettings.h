#pragma once
// The tuning of the bot decision loop, authored on the bot template (a BotEntity carries these fields
// itself) or handed to a character driven by the loop instead of its owner's input. The defaults are
// what a template that sets nothing gets.
#include <vector>

#include "engine/core/Fields.h"
#include "engine/math/Math.h"

namespace game {

// A bot's temperament: Aggressive bots fight, NoneAttack bots only wander.
ARENA_ENUM(Characteristic, Aggressive = 0, NoneAttack = 1)

struct BotSettings {
  using Characteristic = game::Characteristic;

  float minimumAttackRange = 5.0f;      // the attack range is never below this
  float updateMovementDuration = 2.0f;  // seconds: a new destination at least this often
  float attackDuration = 0;             // seconds between two attack decisions
  float forgetEnemyDuration = 3.0f;     // seconds without an attack before the enemy is dropped
  float randomDashDurationMin = 3.0f;   // seconds: random part of the pause between dashes
  float randomDashDurationMax = 5.0f;
  float randomMoveDistanceMin = 5.0f;  // per-axis distance of a wandering destination
  float randomMoveDistanceMax = 5.0f;
  // The minimum is the radius in which enemies are noticed; both bound the per-axis offset from the
  // enemy while following it.
  float detectEnemyDistanceMin = 2.0f;
  float detectEnemyDistanceMax = 2.0f;
  float turnSpeed = 5.0f;                     // rate of turning towards what the bot looks at
  std::vector<int> navigationAreas{0, 1, 2};  // navigation-mesh areas it may walk; empty = all
  Characteristic characteristic = Characteristic::Aggressive;
  // Wander around a fixed point instead of around itself.
  bool isFixRandomMoveAroundPoint = false;
  engine::Vec3 fixRandomMoveAroundPoint{0, 0, 0};
  float fixRandomMoveAroundDistance = 0;  // per-axis distance from that point

  // Visits the fields flat, as the bot template authors them.
  void VisitSettings(engine::FieldVisitor& v);
};

}  // namespace game
