/*
 * Lists the mark's two fields for the engine's field visitors and registers the component type.
 */
#include "engine/nav/NavMeshArea.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void NavMeshArea::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, walkable);
  ARENA_FIELD(v, area);
}

ARENA_REGISTER_COMPONENT(NavMeshArea);

}  // namespace engine
