#pragma once
// NavMesh: a navigation mesh built from triangles with area numbers, and the queries bots need: the
// nearest point of the mesh within a distance, and corner paths over a set of areas. Failures are
// answers (an empty optional, a path that is not Complete), never errors. Not thread-safe: queries
// reuse one search state.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/TriangleMesh.h"

namespace engine {

inline constexpr int ALL_AREAS = -1;  // area mask with every area (bit n = area n)
inline constexpr int NAV_AREA_COUNT = 32;

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;  // how far the mesh keeps from walls
  float agentHeight = 2.f;   // clearance under overhangs
  float agentClimb = 0.4f;   // highest step walked up
  float agentSlope = 45.f;   // steepest walkable slope, degrees
  float cellSize = 0.3f;     // horizontal voxel size
  float cellHeight = 0.2f;   // vertical voxel size
};

// Build input: world-space triangles, each with an area (0..31) or NOT_WALKABLE (an obstacle).
struct NavMeshInput {
  static constexpr int NOT_WALKABLE = -1;
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  std::vector<int> areas;  // one per triangle

  void Add(const TriangleMesh& mesh, int area);
  size_t triangleCount() const { return areas.size(); }
  // Identifies the input with its settings: equal hashes mean the same mesh would be built.
  uint64_t Hash(const NavMeshBuildSettings& settings) const;
};

struct NavMeshHit {
  Vec3 position{0, 0, 0};
  float distance = 0;
  int area = 0;
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

struct NavMeshPath {
  NavMeshPathStatus status = NavMeshPathStatus::Invalid;
  std::vector<Vec3> corners;  // start first, end last
};

class NavMesh {
 public:
  // How far the ends of a path may lie from the mesh.
  static constexpr float PATH_END_DISTANCE = 2.f;

  NavMesh();
  ~NavMesh();
  NavMesh(NavMesh&&) noexcept;
  NavMesh& operator=(NavMesh&&) noexcept;

  // Replaces the mesh. False (with the reason) when nothing walkable results; the mesh is then empty.
  bool Build(const NavMeshInput& input, const NavMeshBuildSettings& settings, std::string* error = nullptr);
  void Clear();
  bool empty() const;
  size_t polygonCount() const;

  // The mesh as bytes, and back (the bytes are checked; a bad buffer leaves the mesh empty).
  std::vector<uint8_t> Serialize() const;
  bool Deserialize(std::span<const uint8_t> bytes, std::string* error = nullptr);

  // Traversal cost per unit of length in an area (1 unless set); paths prefer cheap areas.
  void SetAreaCost(int area, float cost);
  float GetAreaCost(int area) const;

  // The nearest point of the mesh, within maxDistance of `point`, on an area in the mask.
  std::optional<NavMeshHit> SamplePosition(const Vec3& point, float maxDistance,
                                           int areaMask = ALL_AREAS) const;
  // A corner path from `from` to `to` over the areas of the mask. Both ends must lie within
  // PATH_END_DISTANCE of the mesh; Partial when the target cannot be reached (corners lead as near
  // as possible), Invalid when no path starts.
  NavMeshPath CalculatePath(const Vec3& from, const Vec3& to, int areaMask = ALL_AREAS) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
