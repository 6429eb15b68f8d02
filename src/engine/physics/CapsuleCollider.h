#pragma once
// A capsule of `radius` and end-to-end `height` along `direction`, around `center`. The radius scales
// with the larger of the two cross axes of the object's scale, the height with its own axis.
#include "engine/physics/Collider.h"

namespace engine {

ARENA_ENUM(CapsuleDirection, X, Y, Z)

class CapsuleCollider : public Collider {
 public:
  Vec3 center{0, 0, 0};
  float radius = 0.5f;
  float height = 2.f;
  CapsuleDirection direction = CapsuleDirection::Y;

  void VisitFields(FieldVisitor& v) override;
  ColliderShape shape() const override;
};

}  // namespace engine
