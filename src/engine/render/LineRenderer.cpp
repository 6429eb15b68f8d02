/*
 * Registers the line with the world's Renderer while it is enabled and turns its stored points
 * into world-space ones on request.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace engine {

ARENA_REGISTER_COMPONENT(LineRenderer);

void LineRenderer::VisitFields(FieldVisitor& v) {
  BaseRenderer::VisitFields(v);
  ARENA_FIELD(v, positions);
  ARENA_FIELD(v, useWorldSpace);
  ARENA_FIELD(v, startWidth);
  ARENA_FIELD(v, endWidth);
  ARENA_FIELD(v, startColor);
  ARENA_FIELD(v, endColor);
}

void LineRenderer::OnEnable() {
  world().Service<Renderer>().Add(this);
}
void LineRenderer::OnDisable() {
  world().Service<Renderer>().Remove(this);
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
  if (useWorldSpace) return positions;
  std::vector<Vec3> out;
  out.reserve(positions.size());
  const Mat4 m = transform().localToWorldMatrix();
  // A w of 1 lets the matrix's translation apply, so the local point (0, 0, 0) comes out at the
  // object's own position.
  for (auto& p : positions) out.emplace_back(m * Vec4(p, 1));
  return out;
}

}  // namespace engine
