#pragma once
// A static triangle-mesh collider: one of the built-in shapes (`mesh`), or a custom mesh set by code.
// Meshes never move with a Rigidbody's simulation; on a Rigidbody's object they act as a kinematic
// part. Triangles collide from both sides.
#include <memory>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
 public:
  ColliderMesh mesh = ColliderMesh::Cube;

  void VisitFields(FieldVisitor& v) override;
  ColliderShape shape() const override;

  // Replaces the geometry (object space) and switches `mesh` to Custom.
  void SetCustomMesh(TriangleMesh triangles);
  const TriangleMesh& triangles() const;

 private:
  mutable TriangleMesh cache_;
  mutable ColliderMesh cached_ = ColliderMesh::Custom;
  mutable bool cacheValid_ = false;
  mutable uint64_t version_ = 0;
};

}  // namespace engine
