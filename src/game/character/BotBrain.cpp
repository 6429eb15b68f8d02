/*
 * Decides where a bot walks, whom it fights and when it dashes, reloads, changes weapon or
 * respawns. Step runs the stages in a fixed order, and they share the enemy, the target and
 * looking positions and the time marks, so a later stage works with what an earlier one has just
 * set. Planning fills targetPosition_ and navPaths_ for Walk, while the choice of enemy settles
 * lookingPosition_ for Turn.
 */
#include "game/character/BotBrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/character/CharacterEntity.h"
#include "game/character/IGameplayRules.h"
#include "game/data/WeaponData.h"
#include "game/economy/WeightedRandomizer.h"

namespace game {

namespace {

// How far from a destination the navigation mesh is searched for the nearest point.
constexpr float SAMPLE_DISTANCE = 1000.f;

// Drops the height, so that distances and directions are measured on the ground plane.
engine::Vec3 Flat(engine::Vec3 v) {
  return {v.x, 0, v.z};
}

}  // namespace

BotBrain::BotBrain(CharacterEntity& self, const BotSettings& settings) : self_(self), settings_(settings) {}

// Unscaled time, so slowing or speeding up game time does not stretch the decision timers.
double BotBrain::Now() const {
  return self_.world().time().unscaledTime();
}

float BotBrain::RandomSign() const {
  return self_.world().random().Value() > 0.5f ? -1.f : 1.f;
}

void BotBrain::Restart() {
  driving_ = true;
  const double now = Now();
  // Moving the marks back by a full duration makes both waits count as over at once: at time 50
  // with a duration of 5 the mark becomes 45, and 50 - 45 already meets the >= test.
  lastUpdateMovementTime_ = now - settings_.updateMovementDuration;
  lastAttackTime_ = now - settings_.attackDuration;
  self_.dashingTime_ = now;
  // The pause is counted from the start of a dash, so it includes dashDuration and the random part
  // comes on top: 0.5 plus a draw of 3 means 3.5 between starts.
  randomDashDuration_ = self_.dashDuration + self_.world().random().Range(settings_.randomDashDurationMin,
                                                                          settings_.randomDashDurationMax);
  targetPosition_ = self_.transform().position();
  navPaths_.clear();
}

float BotBrain::AttackRange() const {
  return std::max(self_.GetAttackRange(), settings_.minimumAttackRange);
}

void BotBrain::Retaliate(CharacterEntity* attacker) {
  if (settings_.characteristic != Characteristic::Aggressive || !attacker || attacker == &self_) return;
  // Without an enemy the first test decides, and no random number is drawn.
  if (!enemy_ || self_.world().random().Value() > 0.5f) enemy_ = attacker;
}

bool BotBrain::IsReachedTargetPosition() const {
  const float distance = glm::length(Flat(targetPosition_ - self_.transform().position()));
  CharacterEntity* target = enemy_.Get();
  if (!target) return distance < ReachedTargetDistance;
  // Next to an enemy the bot is there once it is within the enemy's own width.
  float reach = ReachedTargetDistance;
  if (engine::Collider* c = target->collider()) {
    const engine::Vec3 size = c->bounds().size();
    // The narrower ground side counts: a collider of 1.2 by 0.8 gives a reach of 0.8.
    reach = std::min(size.x, size.z);
  }
  return distance < reach;
}

// Picks a point offset from a centre separately along x and z, each with its own random sign. With
// the centre at x 10, z 20, offsets 3 and 4 and signs + and -, the result is x 13, z 16. Height is
// left at 0; GetMovePaths then looks for the nearest mesh point.
engine::Vec3 BotBrain::ChooseDestination() const {
  engine::Random& random = self_.world().random();
  engine::Vec3 centre;
  float r1 = 0;
  float r2 = 0;
  if (CharacterEntity* target = enemy_.Get()) {
    centre = target->transform().position();
    r1 = random.Range(settings_.detectEnemyDistanceMin, settings_.detectEnemyDistanceMax);
    r2 = random.Range(settings_.detectEnemyDistanceMin, settings_.detectEnemyDistanceMax);
  } else if (settings_.isFixRandomMoveAroundPoint) {
    centre = settings_.fixRandomMoveAroundPoint;
    r1 = r2 = settings_.fixRandomMoveAroundDistance;
  } else {
    centre = self_.transform().position();
    r1 = random.Range(settings_.randomMoveDistanceMin, settings_.randomMoveDistanceMax);
    r2 = random.Range(settings_.randomMoveDistanceMin, settings_.randomMoveDistanceMax);
  }
  const float s1 = RandomSign();
  const float s2 = RandomSign();
  return {centre.x + s1 * r1, 0, centre.z + s2 * r2};
}

void BotBrain::GetMovePaths(const engine::Vec3& destination) {
  auto& navigation = self_.world().Service<engine::Navigation>();
  const int mask = engine::Navigation::AreaMask(settings_.navigationAreas);
  // Both calls use the same area mask, so the end point and the way to it stay within the allowed
  // areas.
  if (auto nearest = navigation.SamplePosition(destination, SAMPLE_DISTANCE, mask)) {
    engine::NavMeshPath path;
    if (navigation.CalculatePath(self_.transform().position(), nearest->position, mask, path)) {
      ++plannedPaths_;
      lastPath_ = path.corners;
      navPaths_.assign(path.corners.begin(), path.corners.end());
      // Corners A, B, C leave B as the target and C in the queue. A path with a single corner
      // leaves targetPosition_ as it was.
      if (!navPaths_.empty()) navPaths_.pop_front();  // where the bot stands
      if (!navPaths_.empty()) {
        targetPosition_ = navPaths_.front();
        navPaths_.pop_front();
      }
      return;
    }
  }
  // Without a way over the mesh the bot walks straight at the destination.
  ++fallbackPaths_;
  lastPath_.clear();
  navPaths_.clear();
  targetPosition_ = destination;
}

CharacterEntity* BotBrain::FindEnemy() const {
  auto& physics = self_.world().Service<engine::PhysicsWorld>();
  IGameplayRules* rules = IGameplayRules::Find(self_.world());
  for (engine::Collider* c :
       physics.OverlapSphere(self_.transform().position(), settings_.detectEnemyDistanceMin)) {
    auto* candidate = c->gameObject().GetComponent<CharacterEntity>();
    if (!candidate || candidate == &self_ || candidate->hp() <= 0) continue;
    // Without gameplay rules in the world, each living character other than this one qualifies.
    if (rules && !rules->CanReceiveDamage(*candidate, &self_)) continue;
    return candidate;
  }
  return nullptr;
}

// The order matters: planning comes first so that looking and walking use the new target, and the
// enemy is settled before the attack is decided.
void BotBrain::Step() {
  if (!driving_) Restart();
  const double now = Now();
  if (self_.hp() <= 0) {
    if (self_.IsMasterClient()) {
      // The master client can respawn the character directly; another controlling member has to
      // send a request.
      self_.ServerRespawn(false);
    } else if (now - lastRespawnRequest_ >= RESPAWN_REQUEST_INTERVAL) {
      // The request travels; asking at every step would flood the master client until it answers.
      lastRespawnRequest_ = now;
      self_.CmdRespawn(false);
    }
    return;
  }
  if (IsReachedTargetPosition() || now - lastUpdateMovementTime_ >= settings_.updateMovementDuration) {
    lastUpdateMovementTime_ = now;
    GetMovePaths(ChooseDestination());
  }
  // The default is to look where the bot walks; KeepOrFindEnemy replaces it while an enemy is
  // kept.
  lookingPosition_ = targetPosition_;
  KeepOrFindEnemy(now);
  DecideAttack(now);
  RandomDash(now);
  Walk();
  Turn();
  UpdateStatPoint();
}

void BotBrain::KeepOrFindEnemy(double now) {
  CharacterEntity* target = enemy_.Get();
  // lastAttackTime_ serves both as the attack timer and as the forget clock, so each attack also
  // renews the hold on the enemy.
  if (target && target->hp() > 0 && now - lastAttackTime_ < settings_.forgetEnemyDuration) {
    lookingPosition_ = target->transform().position();
    return;
  }
  enemy_ = nullptr;
  if (settings_.characteristic != Characteristic::Aggressive) return;
  if (CharacterEntity* found = FindEnemy()) {
    enemy_ = found;
    // Starts the forget clock for the new enemy, and also makes the first attack wait a full
    // attackDuration.
    lastAttackTime_ = now;
    // The next step plans a destination next to it.
    lastUpdateMovementTime_ = now - settings_.updateMovementDuration;
  }
}

// Sets the attack action for this step, and on an attack also looks after ammunition. The value -1
// stands for no attack and is what goes out whenever a condition fails.
void BotBrain::DecideAttack(double now) {
  // The action lasts one step: the value is set once per step, so an attack held over several steps
  // is not sent as a stop and a start at every one of them.
  int32_t action = -1;
  CharacterEntity* target = enemy_.Get();
  if (settings_.characteristic == Characteristic::Aggressive && target &&
      now - lastAttackTime_ >= settings_.attackDuration &&
      glm::length(target->transform().position() - self_.transform().position()) < AttackRange()) {
    WeaponData* weapon = self_.GetWeaponData();
    // A weapon without attacks has nothing to play.
    if (weapon && !weapon->AttackAnimations.empty()) action = weapon->GetRandomAttackAnimation().actionId;
    lastAttackTime_ = now;
    const EquippedWeapon slot = self_.CurrentEquippedWeapon();
    const bool master = self_.IsMasterClient();
    // An unlimited weapon never runs dry, whatever its reserve counter says.
    if (slot.currentReserveAmmo >= 1 || (weapon && weapon->unlimitAmmo)) {
      // A reload is asked for only with an empty magazine, and not while one is already running.
      if (slot.currentAmmo <= 0 && !self_.isReloading() && !(weapon && weapon->unlimitAmmo)) {
        if (master)
          self_.ServerReload();
        else
          self_.CmdReload();
      }
    } else {
      // The search goes one slot up and does not wrap round: from the last slot, next equals
      // MAX_EQUIPPABLE_WEAPON_AMOUNT and is not usable.
      const int next = weapon ? weapon->equipPosition + 1 : self_.selectWeaponIndex() + 1;
      const bool usable = next >= 0 && next < CharacterEntity::MAX_EQUIPPABLE_WEAPON_AMOUNT &&
                          !self_.equippedWeapon(next).IsEmpty();
      if (usable || !weapon) {
        if (master)
          self_.ServerChangeWeapon(next);
        else
          self_.CmdChangeWeapon(next);
      }
    }
  }
  self_.SetAttackingActionId(action);
}

void BotBrain::RandomDash(double now) {
  if (now - self_.dashingTime() < randomDashDuration_ || self_.isDashing()) return;
  randomDashDuration_ = self_.dashDuration + self_.world().random().Range(settings_.randomDashDurationMin,
                                                                          settings_.randomDashDurationMax);
  const engine::Vec3 facing = Flat(self_.transform().forward());
  // Normalizing a zero vector would give NaN, so a character facing straight up or down gets a
  // zero direction. Walk keeps using dashDirection_ while the dash lasts.
  dashDirection_ = glm::length(facing) > 0 ? glm::normalize(facing) : engine::Vec3(0, 0, 0);
  self_.StartDash({dashDirection_.x, dashDirection_.z});
}

void BotBrain::Walk() {
  if (IsReachedTargetPosition()) {
    if (!navPaths_.empty()) {
      targetPosition_ = navPaths_.front();
      navPaths_.pop_front();
    } else {
      // A point 0.05 ahead (0.1 × 0.5) lies within ReachedTargetDistance, so without an enemy the
      // next step finds it reached and plans anew.
      targetPosition_ = self_.transform().position() + self_.transform().forward() * 0.1f * 0.5f;
    }
    return;
  }
  if (self_.isDashing()) {
    self_.Move(dashDirection_);
    return;
  }
  const engine::Vec3 toTarget = Flat(targetPosition_ - self_.transform().position());
  // A zero offset has no direction to normalize, so the bot then stays where it is.
  if (glm::length(toTarget) > 0) self_.Move(glm::normalize(toTarget));
}

void BotBrain::Turn() {
  const engine::Vec3 look = Flat(lookingPosition_ - self_.transform().position());
  if (glm::length(look) <= 0) return;
  // Yaw is measured from +z towards +x: a look of (0, 0, 1) gives 0 degrees and (1, 0, 0) gives
  // 90.
  const engine::Quat wanted = engine::Euler(0, glm::degrees(std::atan2(look.x, look.z)), 0);
  // The share of the turn made in this step, capped at 1 so it cannot overshoot: 0.02 s at a
  // turnSpeed of 5 gives 0.1.
  const float t =
      std::min(1.f, static_cast<float>(self_.world().time().fixedDeltaTime()) * settings_.turnSpeed);
  self_.transform().SetRotation(engine::Nlerp(self_.transform().rotation(), wanted, t));
}

// Spends at most one point per step; nothing is spent without rules or when the draw yields no
// name.
void BotBrain::UpdateStatPoint() {
  if (self_.statPoint() <= 0) return;
  IGameplayRules* rules = IGameplayRules::Find(self_.world());
  if (!rules) return;
  if (auto name = WeightedRandomizer::From(rules->AttributeWeights()).TakeOne(self_.world().random()))
    self_.CmdAddAttribute(*name);
}

}  // namespace game
