/*
 * Copies a scene's navigation settings into the form the builder takes, and on Awake announces the
 * scene to the World's Navigation service.
 */
#include "engine/nav/NavMeshSettings.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"

namespace engine {

void NavMeshSettings::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, agentRadius);
  ARENA_FIELD(v, agentHeight);
  ARENA_FIELD(v, agentClimb);
  ARENA_FIELD(v, agentSlope);
  ARENA_FIELD(v, cellSize);
  ARENA_FIELD(v, cellHeight);
  ARENA_FIELD(v, areaCosts);
  ARENA_FIELD(v, cacheFile);
}

void NavMeshSettings::Awake() {
  // Attach does not build here but waits for the scene's loaded event, so colliders that wake
  // after this component are still in time.
  world().Service<Navigation>().Attach(world());
}

NavMeshBuildSettings NavMeshSettings::buildSettings() const {
  NavMeshBuildSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.agentClimb = agentClimb;
  s.agentSlope = agentSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  return s;
}

ARENA_REGISTER_COMPONENT(NavMeshSettings);

}  // namespace engine
