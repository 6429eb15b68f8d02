/*
 * Stores a segment as two offsets from the object and picks points on it, so the segment moves
 * with the object but ignores its rotation and scale.
 */
#include "game/match/SimpleLineData.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace game {

ARENA_REGISTER_COMPONENT(SimpleLineData);

void SimpleLineData::VisitFields(engine::FieldVisitor& v) {
  BaseSimplePrimitiveData::VisitFields(v);
  ARENA_FIELD(v, fromPoint);
  ARENA_FIELD(v, toPoint);
}

engine::Vec3 SimpleLineData::GetFromPosition() const {
  return transform().position() + fromPoint;
}
engine::Vec3 SimpleLineData::GetToPosition() const {
  return transform().position() + toPoint;
}

// One draw serves all three axes, which keeps the point on the segment while no axis is fixed:
// from (0, 0, 0) to (10, 0, 20), t = 0.25 gives the offset (2.5, 0, 5).
engine::Vec3 SimpleLineData::GetRandomPosition() {
  const float t = engine::Clamp01(world().random().Value());
  engine::Vec3 offset;
  for (int axis = 0; axis < 3; ++axis)
    offset[axis] = AxisOffset(axis, [&] { return fromPoint[axis] + t * (toPoint[axis] - fromPoint[axis]); });
  return transform().position() + offset;
}

}  // namespace game
