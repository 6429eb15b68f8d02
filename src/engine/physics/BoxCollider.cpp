/*
 * Lists the box's fields for visitors and builds a new ColliderShape from their current values at
 * each shape() call.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void BoxCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  ARENA_FIELD(v, center);
  ARENA_FIELD(v, size);
}

ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center;
  s.size = size;
  return s;
}

ARENA_REGISTER_COMPONENT(BoxCollider);

}  // namespace engine
