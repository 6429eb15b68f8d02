#pragma once
// A sphere of `radius` around `center`; it scales with the largest axis of the object's scale.
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  Vec3 center{0, 0, 0};
  float radius = 0.5f;

  void VisitFields(FieldVisitor& v) override;
  ColliderShape shape() const override;
};

}  // namespace engine
