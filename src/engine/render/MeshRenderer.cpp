#include "engine/render/MeshRenderer.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace engine {

ARENA_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, primitive);
  ARENA_FIELD(v, material);
}

void MeshRenderer::OnEnable() {
  world().Service<Renderer>().Add(this);
}
void MeshRenderer::OnDisable() {
  world().Service<Renderer>().Remove(this);
}

}  // namespace engine
