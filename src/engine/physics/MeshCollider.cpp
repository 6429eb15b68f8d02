/*
 * Keeps one triangle cache and gives the physics a pointer to it with a version number. The
 * pointer stays the same when the geometry is replaced, so only the version makes the shapes
 * compare unequal and the Bullet shape get rebuilt.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void MeshCollider::VisitFields(FieldVisitor& v) {
  Collider::VisitFields(v);
  ARENA_FIELD(v, mesh);
}

const TriangleMesh& MeshCollider::triangles() const {
  // A built-in shape is generated once per change of `mesh`; custom geometry stays as given.
  if (mesh != ColliderMesh::Custom && (!cacheValid_ || cached_ != mesh)) {
    cache_ = TriangleMesh::Primitive(mesh);
    cached_ = mesh;
    cacheValid_ = true;
    ++version_;
  }
  return cache_;
}

void MeshCollider::SetCustomMesh(TriangleMesh triangles) {
  cache_ = std::move(triangles);
  mesh = ColliderMesh::Custom;
  cached_ = ColliderMesh::Custom;
  cacheValid_ = true;
  ++version_;
}

ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Mesh;
  // This must run before version_ is read, as it may regenerate the cache and raise it.
  s.mesh = &triangles();
  s.meshVersion = version_;
  return s;
}

ARENA_REGISTER_COMPONENT(MeshCollider);

}  // namespace engine
