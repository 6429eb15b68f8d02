/*
 * Maintains the list of meshes to highlight and filters it on request to those that can be drawn
 * now. Awake fills the list if it is empty, and the world's Renderer knows the outline while it is
 * enabled.
 */
#include "engine/render/Outline.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Outline);

void Outline::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, outlineColor);
  ARENA_FIELD(v, outlineWidth);
  ARENA_FIELD(v, renderers);
}

void Outline::Awake() {
  if (renderers.empty()) RefreshRenderers();
}

void Outline::OnEnable() {
  world().Service<Renderer>().Add(this);
}

void Outline::OnDisable() {
  world().Service<Renderer>().Remove(this);
}

void Outline::RefreshRenderers() {
  // Emptied first so that a repeated call doesn't list a renderer twice.
  renderers.clear();
  for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>(true)) renderers.emplace_back(r);
}

std::vector<MeshRenderer*> Outline::drawnRenderers() const {
  std::vector<MeshRenderer*> out;
  // An object marked for destruction may still resolve through its ref, so that is tested
  // separately from null.
  for (const auto& ref : renderers)
    if (MeshRenderer* r = ref.Get(); r && r->isActiveAndEnabled() && !r->gameObject().destroying())
      out.push_back(r);
  return out;
}

}  // namespace engine
