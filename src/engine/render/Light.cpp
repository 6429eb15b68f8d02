/*
 * Exposes a light's colour and intensity to field visitors and keeps the light registered with the
 * world's Renderer from OnEnable until OnDisable.
 */
#include "engine/render/Light.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Light);

void Light::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, color);
  ARENA_FIELD(v, intensity);
}

void Light::OnEnable() {
  world().Service<Renderer>().Add(this);
}
void Light::OnDisable() {
  world().Service<Renderer>().Remove(this);
}

}  // namespace engine
