/*
 * Moves a trap along its waypoints and damages the characters that touch it. Awake prepares the
 * route, and Update, on the master client, steers towards the current target and asks NextWaypoint
 * for another once it is close. The trigger callbacks both end in Hit, which limits the rate per
 * character through a map of hit times kept separately on each client.
 */
#include "game/match/TrapEntity.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/CharacterEntity.h"
#include "game/character/EffectEntity.h"
#include "game/match/GameplayManager.h"

namespace game {

void TrapEntity::VisitFields(engine::FieldVisitor& v) {
  NetworkCallbacks::VisitFields(v);
  ARENA_FIELD(v, triggerableDuration);
  // The range starts at 0 because Hit subtracts this value: a negative one would add hit points.
  ARENA_FIELD_RANGE(v, triggeredDamage, 0, INT32_MAX);
  ARENA_FIELD(v, hitEffectTemplate);
  ARENA_FIELD(v, moveSpeed);
  ARENA_FIELD(v, turnSpeed);
  ARENA_FIELD(v, moveWaypoints);
}

// Colliders become triggers so that contacts arrive through OnTriggerEnter and OnTriggerStay. The
// route is a copy without empty entries, so later edits to moveWaypoints do not change it.
void TrapEntity::Awake() {
  for (auto* collider : gameObject().GetComponents<engine::Collider>()) collider->isTrigger = true;
  rigidbody_ = GetComponent<engine::Rigidbody>();
  route_.clear();
  for (const auto& waypoint : moveWaypoints)
    if (waypoint) route_.push_back(waypoint);
  currentWaypoint_ = 0;
  isReversing_ = false;
  if (!route_.empty()) targetPosition_ = WaypointPosition(0);
}

// The index must lie inside the route. A waypoint destroyed after Awake yields the previous
// target; the trap is already near that one, so the next Update moves on to the following index.
engine::Vec3 TrapEntity::WaypointPosition(int index) const {
  const auto& waypoint = route_[static_cast<size_t>(index)];
  return waypoint ? waypoint->transform().position() : targetPosition_;
}

// At an end the index stays put and only the direction flips. With three waypoints and index 2
// going forward, 3 > 2 keeps index 2 and sets isReversing_; the next call gives 1.
void TrapEntity::NextWaypoint() {
  const int last = static_cast<int>(route_.size()) - 1;
  if (!isReversing_) {
    if (currentWaypoint_ + 1 > last) {
      currentWaypoint_ = last;
      isReversing_ = true;
    } else {
      ++currentWaypoint_;
    }
  } else {
    if (currentWaypoint_ - 1 < 0) {
      currentWaypoint_ = 0;
      isReversing_ = false;
    } else {
      --currentWaypoint_;
    }
  }
  targetPosition_ = WaypointPosition(currentWaypoint_);
}

void TrapEntity::Update() {
  if (route_.size() < 2 || !engine::NetworkService::Get(world()).IsMasterClient()) return;
  const engine::Vec3 position = rigidbody_ ? rigidbody_->position() : transform().position();
  if (engine::Distance(position, targetPosition_) < ReachedTargetDistance) NextWaypoint();
  // Computed after NextWaypoint, so a new target steers the trap in the same frame.
  const engine::Vec3 delta = targetPosition_ - position;
  const float length = glm::length(delta);
  const float speed = moveSpeed * GameplayManager::REAL_MOVE_SPEED_RATE;
  if (rigidbody_) {
    // The current vertical speed is passed back unchanged, so that steering does not cancel a
    // fall.
    const float vertical = rigidbody_->velocity().y;
    // A target right on the trap gives no direction: it waits for the next frame's choice.
    if (length > 0)
      rigidbody_->SetVelocity({delta.x / length * speed, vertical, delta.z / length * speed});
    else
      rigidbody_->SetVelocity({0, vertical, 0});
  }
  // A target straight above or below gives no heading, so the rotation is left alone. Otherwise
  // the trap turns by a share of the remaining angle: 0.02 s at turnSpeed 5 gives a tenth. The
  // clamp stops a long frame from turning past the heading.
  if (delta.x != 0 || delta.z != 0) {
    const engine::Quat heading = engine::Euler(0, engine::Heading(delta), 0);
    const float t = engine::Clamp01(static_cast<float>(world().time().deltaTime()) * turnSpeed);
    transform().SetRotation(engine::Slerp(transform().rotation(), heading, t));
  }
}

void TrapEntity::OnTriggerEnter(engine::Collider& other) {
  Hit(other);
}

void TrapEntity::OnTriggerStay(engine::Collider& other) {
  Hit(other);
}

// Enter and stay share one time limit per view id, so a character with several colliders is not
// hit once for each. With a duration of 2, a hit at 10.0 blocks contacts until 12.0. Dead
// characters return before a time is recorded.
void TrapEntity::Hit(engine::Collider& other) {
  CharacterEntity* character = other.gameObject().GetComponentInParent<CharacterEntity>();
  if (!character || character->hp() <= 0) return;
  const double now = world().time().unscaledTime();
  auto last = triggerredTime_.find(character->ViewId());
  if (last != triggerredTime_.end() && now - last->second < triggerableDuration) return;
  triggerredTime_[character->ViewId()] = now;
  if (engine::NetworkService::Get(world()).IsMasterClient())
    character->SetHp(character->hp() - triggeredDamage);
  EffectEntity::PlayEffect(hitEffectTemplate, character->GetEffectTransform());
}

ARENA_REGISTER_COMPONENT(TrapEntity);

}  // namespace game
