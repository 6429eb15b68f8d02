#pragma once
// Rigidbody: puts its object under the physics simulation of its World. Each fixed step the body is
// moved by gravity, forces and contacts, and its pose is written back to the object's transform.
// Setting the transform's pose from code teleports the body at the next step (velocity kept).
//
// A kinematic body is moved only by code (MovePosition/MoveRotation or its transform); it pushes
// dynamic bodies but nothing pushes it. Bodies never fall asleep, so resting contacts report every
// step. Field changes take effect at the next physics step.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct BodyState;
}

enum class ForceMode {
  Force,           // mass x distance / time^2, spread over the step
  Acceleration,    // distance / time^2, whatever the mass
  Impulse,         // mass x distance / time, at once
  VelocityChange,  // distance / time, at once, whatever the mass
};

class Rigidbody : public Component {
 public:
  float mass = 1;
  float drag = 0;  // linear velocity damping per second: v /= 1 + drag x dt each step
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;

  Rigidbody();
  ~Rigidbody() override;
  void VisitFields(FieldVisitor& v) override;

  // Freezes or frees rotation about all three axes (characters stay upright).
  void SetFreezeRotation(bool freeze);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vec3& w);

  // The body's pose (the object's pose; the physics keeps both in step).
  Vec3 position() const;
  Quat rotation() const;
  // Teleports at once: no sweep, velocity kept.
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  // Moves during the next physics step. A kinematic body travels there with the matching velocity
  // and pushes what it meets; a dynamic body is placed there before the step.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  // A push away from `centre`: `force` x (1 - d / radius), d being the distance from the centre to the
  // nearest point of the body's colliders; nothing beyond `radius`; a radius of 0 pushes with full force
  // at any distance. `upwardsModifier` lowers the centre for the direction only, lifting the push.
  void AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class PhysicsWorld;
  detail::BodyState* state_ = nullptr;
  PhysicsWorld* physics_ = nullptr;
  // Kept while the body is out of the simulation, and handed to it when it (re)enters.
  Vec3 velocity_{0, 0, 0};
  Vec3 angularVelocity_{0, 0, 0};
};

}  // namespace engine
