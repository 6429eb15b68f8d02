/*
 * Lists the capsule's fields for visitors and copies their current values into a new ColliderShape
 * at each shape() call.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void CapsuleCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  ARENA_FIELD(v, center);
  ARENA_FIELD(v, radius);
  ARENA_FIELD(v, height);
  ARENA_FIELD(v, direction);
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  // The numeric value of direction selects the axis, so renumbering its values would turn the
  // capsule.
  s.axis = static_cast<int>(direction);
  return s;
}

ARENA_REGISTER_COMPONENT(CapsuleCollider);

}  // namespace engine
