/*
 * Exposes a sphere's two fields to visitors and copies their current values into a fresh
 * ColliderShape each time shape() is called.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void SphereCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  ARENA_FIELD(v, center);
  ARENA_FIELD(v, radius);
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

ARENA_REGISTER_COMPONENT(SphereCollider);

}  // namespace engine
