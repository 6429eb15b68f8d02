/*
 * Picks a random point in a box around the transform's position, with size as full edge lengths.
 */
#include "game/match/SimpleCubeData.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace game {

ARENA_REGISTER_COMPONENT(SimpleCubeData);

void SimpleCubeData::VisitFields(engine::FieldVisitor& v) {
  BaseSimplePrimitiveData::VisitFields(v);
  ARENA_FIELD(v, size);
}

engine::Vec3 SimpleCubeData::GetRandomPosition() {
  auto& random = world().random();
  engine::Vec3 offset;
  // A size of 4 draws from -2 to 2. The draw is passed as a callable, so AxisOffset decides
  // whether it runs.
  for (int axis = 0; axis < 3; ++axis)
    offset[axis] = AxisOffset(axis, [&] { return random.Range(-size[axis] / 2, size[axis] / 2); });
  return transform().position() + offset;
}

}  // namespace game
