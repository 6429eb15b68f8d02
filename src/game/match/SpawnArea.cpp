/*
 * Picks random spawn points in a rectangle given by two side lengths around the object's position.
 */
#include "game/match/SpawnArea.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace game {

ARENA_REGISTER_COMPONENT(SpawnArea);

void SpawnArea::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, areaSizeX);
  ARENA_FIELD(v, areaSizeZ);
}

// With areaSizeX = 10, x falls between -5 and 5; a side left at 0 adds no spread on its axis.
engine::Vec3 SpawnArea::GetSpawnPosition() const {
  auto& random = world().random();
  const float x = random.Range(-areaSizeX / 2, areaSizeX / 2);
  const float z = random.Range(-areaSizeZ / 2, areaSizeZ / 2);
  return transform().position() + engine::Vec3(x, 0, z);
}

}  // namespace game
