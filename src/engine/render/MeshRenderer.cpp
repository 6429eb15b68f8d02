/*
 * Registers the mesh with the world's Renderer while enabled and computes its world-space box from
 * the mesh's stored bounds.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace engine {

ARENA_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::VisitFields(FieldVisitor& v) {
  BaseRenderer::VisitFields(v);
  ARENA_FIELD(v, primitive);
}

void MeshRenderer::OnEnable() {
  world().Service<Renderer>().Add(this);
}
void MeshRenderer::OnDisable() {
  world().Service<Renderer>().Remove(this);
}

Bounds MeshRenderer::bounds() const {
  const auto m = sharedMesh();
  const Mat4 toWorld = transform().localToWorldMatrix();
  const Vec3 lo = m->boundsMin, hi = m->boundsMax;
  Bounds b(Vec3(toWorld * Vec4(lo, 1)), Vec3(0));
  // The bits of i pick a corner: 5 (binary 101) means high x, low y, high z. Corner 0 already
  // started the box; the others are needed because rotation can make any corner the extreme one.
  for (int i = 1; i < 8; ++i)
    b.Encapsulate(Vec3(toWorld * Vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1)));
  return b;
}

}  // namespace engine
