#pragma once
// A plain indexed triangle list: the geometry of a static mesh collider, and what colliders hand to
// the navigation mesh builder. Triangles are counter-clockwise seen from their front side, so
// cross(b - a, c - a) points out of a solid.
#include <cstdint>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/math/Math.h"

namespace engine {

// The built-in shapes a mesh collider can take, sized like the engine's primitive meshes: a 10 x 10
// plane facing up, a 1 x 1 quad facing -Z, a unit cube, and a sphere, capsule and cylinder of radius
// 0.5 (the capsule and cylinder 2 high along Y). Custom is a mesh supplied by code.
ARENA_ENUM(ColliderMesh, Custom, Plane, Quad, Cube, Sphere, Capsule, Cylinder)

struct TriangleMesh {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle

  size_t triangleCount() const { return indices.size() / 3; }
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
  // Appends `other` with every vertex mapped through `toWorld`; flips the winding when the matrix
  // mirrors, so fronts stay fronts.
  void Append(const TriangleMesh& other, const Mat4& toWorld);

  // Low-polygon versions of the built-in shapes (Custom gives an empty mesh).
  static TriangleMesh Primitive(ColliderMesh shape);
  static TriangleMesh Box(const Vec3& center, const Vec3& size);
  static TriangleMesh Sphere(const Vec3& center, float radius, int segments = 12, int rings = 6);
  // A capsule along `axis` (0 = X, 1 = Y, 2 = Z) of total `height`, hemispherical ends included.
  static TriangleMesh Capsule(const Vec3& center, float radius, float height, int axis, int segments = 12);
  static TriangleMesh Cylinder(const Vec3& center, float radius, float height, int segments = 12);
};

}  // namespace engine
