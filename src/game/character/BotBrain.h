#pragma once
// BotBrain: the decision loop of a computer-controlled fighter. It drives one CharacterEntity through
// the character's own operations, one Step per physics step, on the member that controls that
// character: the master client for a bot (a room object), the owner for a player's character put
// under bot control (headless matches, bot clients). Everything it changes goes out through the
// character's replicated setters and remote calls, so the other members only mirror it.
//
// A step, in order: a dead character asks to respawn and does nothing else; a new destination when
// the target is reached or updateMovementDuration has passed (near the enemy, around the fixed point,
// or around itself), planned as a corner path over the navigation mesh in the allowed areas
// (straight at it when that fails); the enemy is kept while it lives and was attacked within
// forgetEnemyDuration, else an aggressive bot looks for one within detectEnemyDistanceMin; an enemy
// within the attack range is attacked, reloading an empty magazine or switching to the next slot
// when the reserve is empty; a dash at random pauses; the walk to the next waypoint; the turn towards
// what it looks at; a stat point spent on a weighted offer of the gameplay rules.
//
// Reaching a waypoint is judged on the ground plane, and walking aims along it: a character whose
// origin sits above the mesh (a body-centred collider, a slope) must still be able to arrive.
#include <deque>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/character/BotSettings.h"

namespace game {

class CharacterEntity;

class BotBrain {
 public:
  static constexpr float ReachedTargetDistance = 0.1f;
  // A dead character that is not the master client's own asks its master client this often.
  static constexpr double RESPAWN_REQUEST_INTERVAL = 1.0;

  // Both must outlive the brain (the character owns it; the settings are the character's or its own).
  BotBrain(CharacterEntity& self, const BotSettings& settings);

  // Fresh clocks: it plans a destination and may attack at its next step, and dashes first after a
  // random pause. Step calls it by itself when this member has just taken control.
  void Restart();
  // One physics step; call it only on the member that controls the character.
  void Step();
  // This member no longer controls the character; the next Step starts afresh.
  void Release() { driving_ = false; }
  // A hit the character accepted: an aggressive bot turns on the attacker when it has no enemy, or
  // with even odds when it has one. The forget clock is left alone.
  void Retaliate(CharacterEntity* attacker);

  // The character's weapon range, never below minimumAttackRange.
  float AttackRange() const;
  // Plans the corner path to the destination; straight at it when the mesh gives none.
  void GetMovePaths(const engine::Vec3& destination);
  // The first collider within detectEnemyDistanceMin, in the order the physics query answers, whose
  // character is alive, not this one and may be hurt by it under the gameplay rules.
  CharacterEntity* FindEnemy() const;
  bool IsReachedTargetPosition() const;

  CharacterEntity* enemy() const { return enemy_.Get(); }
  engine::Vec3 targetPosition() const { return targetPosition_; }
  engine::Vec3 lookingPosition() const { return lookingPosition_; }
  const std::deque<engine::Vec3>& navPaths() const { return navPaths_; }
  // The corners of the last path found (start first); empty when planning last fell back.
  const std::vector<engine::Vec3>& lastPath() const { return lastPath_; }
  double lastAttackTime() const { return lastAttackTime_; }
  double lastUpdateMovementTime() const { return lastUpdateMovementTime_; }
  // Paths planned over the mesh and fallbacks straight at the destination, since creation.
  int plannedPaths() const { return plannedPaths_; }
  int fallbackPaths() const { return fallbackPaths_; }

 private:
  double Now() const;
  float RandomSign() const;
  engine::Vec3 ChooseDestination() const;
  void KeepOrFindEnemy(double now);
  void DecideAttack(double now);
  void RandomDash(double now);
  void Walk();
  void Turn();
  void UpdateStatPoint();

  CharacterEntity& self_;
  const BotSettings& settings_;
  bool driving_ = false;
  double lastUpdateMovementTime_ = 0;
  double lastAttackTime_ = 0;
  double randomDashDuration_ = 0;
  double lastRespawnRequest_ = -1e9;
  engine::Ref<CharacterEntity> enemy_;
  engine::Vec3 dashDirection_{0, 0, 0};
  std::deque<engine::Vec3> navPaths_;
  engine::Vec3 targetPosition_{0, 0, 0};
  engine::Vec3 lookingPosition_{0, 0, 0};
  std::vector<engine::Vec3> lastPath_;
  int plannedPaths_ = 0;
  int fallbackPaths_ = 0;
};

}  // namespace game
