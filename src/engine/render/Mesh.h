#pragma once
// Triangle meshes of the primitive shapes every model is built from. Each primitive has unit size
// around the origin, as the game's authoring tools know them: a 1 x 1 x 1 box, a sphere of diameter 1,
// a capsule and a cylinder 2 high and 1 wide, and a 10 x 10 plane facing +Y.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

ARENA_ENUM(PrimitiveType, Box, Sphere, Capsule, Cylinder, Plane, Quad)

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles; (b - a) x (c - a) points outwards
  Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};

  // The renderer's buffers for it on the graphics device.
  mutable std::shared_ptr<GpuResource> gpu;

  void ComputeBounds();
  // The shared, never-changing mesh of a primitive.
  static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
};

}  // namespace engine
