#pragma once
// Collider: the base of the box, sphere, capsule and mesh colliders. A collider takes part in the
// physics of its World while it is enabled on an active object. With a Rigidbody on the same object
// it moves with that body (the first solid collider is the body's shape; a body with only triggers
// is itself a trigger); without one, it is static and follows its transform at every physics step.
// Colliders on child objects of a Rigidbody move with the transform like kinematic parts of it.
//
// A trigger (`isTrigger`) has no physical response and reports OnTriggerEnter/Stay/Exit; solid
// colliders report OnCollisionEnter/Stay/Exit. Changes to `isTrigger`, the shape fields, the object's
// scale or layer take effect at the next physics step.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/TriangleMesh.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderProxy;
}

// The local geometry of a collider, before the object's scale.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};   // box
  float radius = 0.5f;  // sphere, capsule
  float height = 2.f;   // capsule, end to end
  int axis = 1;         // capsule: 0 = X, 1 = Y, 2 = Z
  const TriangleMesh* mesh = nullptr;
  uint64_t meshVersion = 0;
  bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
 public:
  bool isTrigger = false;

  void VisitFields(FieldVisitor& v) override;

  virtual ColliderShape shape() const = 0;
  // The world-space box around the collider at its object's current pose and scale.
  Bounds bounds() const;
  // The Rigidbody this collider moves with (on this object or an ancestor), or nullptr.
  Rigidbody* attachedRigidbody() const;
  // The collider's surface in world space, appended to `out` (for navigation building).
  void AppendWorldTriangles(TriangleMesh& out) const;
  // True while the collider is part of its World's physics.
  bool registered() const { return proxy_ != nullptr; }

  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class PhysicsWorld;
  detail::ColliderProxy* proxy_ = nullptr;
  PhysicsWorld* physics_ = nullptr;
};

// The collider's world pose as the physics sees it: the object's position and rotation with the
// shape's centre offset applied (scaled), and the object's scale (signed; mirrored meshes keep it).
struct ColliderPose {
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
};
ColliderPose WorldPoseOf(const Collider& collider, const ColliderShape& shape);

// A primitive shape's dimensions under a scale: boxes scale per axis, spheres by the largest axis,
// capsules by the largest cross axis (radius) and their own axis (height, never below the diameter).
struct ScaledShape {
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  float radius = 0.5f;
  float halfHeight = 1.f;  // capsule, centre to tip
};
ScaledShape ScaleShape(const ColliderShape& shape, const Vec3& scale);

}  // namespace engine
