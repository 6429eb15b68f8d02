/*
 * Bridges a component and its Bullet body. While state_ is set, calls go to that body; while it is
 * null, velocities live in this object's fields and poses go straight to the transform. Nothing
 * here assigns state_: enabling and disabling only hand the component to PhysicsWorld. Pushes need
 * a simulated, non-kinematic body and are otherwise dropped, not stored.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, mass);
  ARENA_FIELD(v, drag);
  ARENA_FIELD(v, angularDrag);
  ARENA_FIELD(v, useGravity);
  ARENA_FIELD(v, isKinematic);
  ARENA_FIELD(v, freezeRotationX);
  ARENA_FIELD(v, freezeRotationY);
  ARENA_FIELD(v, freezeRotationZ);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  freezeRotationX = freezeRotationY = freezeRotationZ = freeze;
}

Vec3 Rigidbody::velocity() const {
  return state_ ? FromBt(state_->body->getLinearVelocity()) : velocity_;
}

// For a kinematic body only the stored copy changes, so velocity() goes on reporting the Bullet
// body's own value.
void Rigidbody::SetVelocity(const Vec3& v) {
  velocity_ = v;
  if (state_ && !state_->kinematic) state_->body->setLinearVelocity(ToBt(v));
}

Vec3 Rigidbody::angularVelocity() const {
  return state_ ? FromBt(state_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  angularVelocity_ = w;
  if (state_ && !state_->kinematic) state_->body->setAngularVelocity(ToBt(w));
}

Vec3 Rigidbody::position() const {
  return transform().position();
}
Quat Rigidbody::rotation() const {
  return transform().rotation();
}

// The transform is written first because the body is then placed at the object's pose, without
// waiting for the next step.
void Rigidbody::SetPosition(const Vec3& p) {
  transform().SetPosition(p);
  if (state_) state_->owner->PlaceBodyAtObject(*state_, true);
}

void Rigidbody::SetRotation(const Quat& q) {
  transform().SetRotation(q);
  if (state_) state_->owner->PlaceBodyAtObject(*state_, true);
}

// With a state the target is only recorded: position() does not change yet, and a later call
// before the step replaces the target.
void Rigidbody::MovePosition(const Vec3& p) {
  if (state_)
    state_->movePosition = p;
  else
    transform().SetPosition(p);
}

void Rigidbody::MoveRotation(const Quat& q) {
  if (state_)
    state_->moveRotation = glm::normalize(q);
  else
    transform().SetRotation(q);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  // Forces move only simulated bodies (as with velocity, a kinematic body ignores them).
  if (!state_ || state_->kinematic) return;
  btRigidBody& body = *state_->body;
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      // Bullet divides a force by the mass, so multiplying first cancels that: acceleration 3 on
      // mass 4 is applied as 12.
      body.applyCentralForce(ToBt(force * std::max(mass, 1e-6f)));
      break;
    case ForceMode::Impulse:
      body.applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      body.setLinearVelocity(body.getLinearVelocity() + ToBt(force));
      break;
  }
}

void Rigidbody::AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!state_ || state_->kinematic) return;
  // Distance to the body's nearest collider surface (its bounds), so a blast against a wall of a big
  // body still counts as close.
  bool any = false;
  Bounds box;
  for (Collider* c : gameObject().GetComponents<Collider>()) {
    if (!c->isActiveAndEnabled()) continue;
    // The first enabled collider replaces the default box, which would otherwise be merged into
    // the bounds.
    if (!any)
      box = c->bounds();
    else
      box.Encapsulate(c->bounds());
    any = true;
  }
  const Vec3 com = FromBt(state_->body->getCenterOfMassPosition());
  const Vec3 nearest = any ? box.ClosestPoint(centre) : com;
  const float distance = glm::length(nearest - centre);
  float falloff = 1;
  if (radius > 0) {
    if (distance > radius) return;
    // Radius 10 and distance 4 leave 0.6 of the force; at exactly the radius nothing is left.
    falloff = 1.f - distance / radius;
  }
  // With centre (0, 0, 0), com (4, 0, 0) and modifier 3 this is (4, 3, 0), normalized to (0.8,
  // 0.6, 0).
  Vec3 direction = com - (centre - Vec3(0, upwardsModifier, 0));
  const float len = glm::length(direction);
  // A lowered centre that coincides with the centre of mass gives no direction, so the push goes
  // straight up.
  direction = len > 1e-6f ? direction / len : Vec3(0, 1, 0);
  AddForce(direction * (force * falloff), mode);
}

void Rigidbody::OnEnable() {
  if (!physics_) physics_ = &world().Service<PhysicsWorld>();
  physics_->AddBody(*this);
}
void Rigidbody::OnDisable() {
  if (physics_) physics_->RemoveBody(*this);
}

ARENA_REGISTER_COMPONENT(Rigidbody);

}  // namespace engine
