/*
 * Picks random points around the object from a single radius, using the object's position but not
 * its rotation or scale.
 */
#include "game/match/SimpleSphereData.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace game {

ARENA_REGISTER_COMPONENT(SimpleSphereData);

void SimpleSphereData::VisitFields(engine::FieldVisitor& v) {
  BaseSimplePrimitiveData::VisitFields(v);
  ARENA_FIELD(v, radius);
}

// Each axis without a fixed offset gets its own draw: with radius 2 the offset (2, 2, 2) is
// possible, about 3.46 from the centre.
engine::Vec3 SimpleSphereData::GetRandomPosition() {
  auto& random = world().random();
  engine::Vec3 offset;
  for (int axis = 0; axis < 3; ++axis)
    offset[axis] = AxisOffset(axis, [&] { return random.Range(-radius, radius); });
  return transform().position() + offset;
}

}  // namespace game
