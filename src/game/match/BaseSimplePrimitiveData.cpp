/*
 * Gives the base marker its authored fields and its point-shaped answer, the marker's world
 * position plus any fixed offsets.
 */
#include "game/match/BaseSimplePrimitiveData.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(BaseSimplePrimitiveData);

void BaseSimplePrimitiveData::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, isFixRandomX);
  ARENA_FIELD(v, fixRandomX);
  ARENA_FIELD(v, isFixRandomY);
  ARENA_FIELD(v, fixRandomY);
  ARENA_FIELD(v, isFixRandomZ);
  ARENA_FIELD(v, fixRandomZ);
  ARENA_FIELD(v, gizmosColor);
}

engine::Vec3 BaseSimplePrimitiveData::GetRandomPosition() {
  auto zero = [] { return 0.f; };
  // C++ leaves the evaluation order of these arguments open, which does not matter while zero
  // draws nothing random. A fixed Y of 3 turns (2, 0, 5) into (2, 3, 5).
  return transform().position() + engine::Vec3(AxisOffset(0, zero), AxisOffset(1, zero), AxisOffset(2, zero));
}

}  // namespace game
