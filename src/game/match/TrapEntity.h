#pragma once
// TrapEntity: a hazard placed in the scene that patrols between waypoints and hurts the characters in
// its trigger volume. Every member records hit times and plays the hit effect for itself; the master
// client alone moves the trap (its rigid body's velocity) and takes the hit points, directly: armour,
// damage reduction and the gameplay manager's permissions do not apply and nobody is credited.
//
// Patrol: the route is walked forward to its last waypoint and back, aiming once more at each end
// before turning (0, 1, ..., last, last, ..., 1, 0, 0, 1, ...); a trap with fewer than two waypoints
// stands still and still hurts. While its target coincides with its position it has no direction and
// stays still horizontally.
//
// What a map author sets: `triggerableDuration` (least seconds between two hits on one character),
// `triggeredDamage`, `hitEffectTemplate`, `moveSpeed` (x 0.1 = world units per second), `turnSpeed`,
// `moveWaypoints` (scene objects, in order; empty entries are skipped), a collider, a Rigidbody
// (useGravity off for a trap that must not fall) and, for other members to see it move, a scene
// NetworkView with its own view id below 998 and a NetworkTransform.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/content/TemplateRef.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/network/NetworkCallbacks.h"

namespace engine {
class Rigidbody;
}

namespace game {

class CharacterEntity;
class EffectEntity;

class TrapEntity : public engine::NetworkCallbacks {
 public:
  static constexpr float ReachedTargetDistance = 0.1f;

  float triggerableDuration = 2;
  int32_t triggeredDamage = 5;
  engine::TemplateRef<EffectEntity> hitEffectTemplate;
  float moveSpeed = 10;
  float turnSpeed = 5;
  std::vector<engine::Ref<engine::GameObject>> moveWaypoints;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;

  // The route without its empty entries, as taken at creation.
  const std::vector<engine::Ref<engine::GameObject>>& MoveWaypoints() const { return route_; }
  int currentWaypoint() const { return currentWaypoint_; }
  bool isReversing() const { return isReversing_; }
  engine::Vec3 targetPosition() const { return targetPosition_; }
  // Unscaled time of each character's last hit by this trap, by view id.
  const std::map<int32_t, double>& TriggerredTime() const { return triggerredTime_; }

 private:
  void Hit(engine::Collider& other);
  engine::Vec3 WaypointPosition(int index) const;
  void NextWaypoint();

  std::vector<engine::Ref<engine::GameObject>> route_;
  std::map<int32_t, double> triggerredTime_;
  engine::Ref<engine::Rigidbody> rigidbody_;
  engine::Vec3 targetPosition_{0, 0, 0};
  int currentWaypoint_ = 0;
  bool isReversing_ = false;
};

}  // namespace game
