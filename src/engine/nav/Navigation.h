#pragma once
// Navigation: the navigation mesh of one World (`world.Service<engine::Navigation>()`).
//
// The mesh is built from the scene's static, solid colliders: those under a walkable NavMeshArea are
// ground of its area, every other one is an obstacle. It is built when a scene with NavMeshSettings has
// loaded, or else on the first query, and dropped when the scene unloads. With a `cacheFile` in the
// settings, a mesh stored there for the very same geometry and settings is loaded instead of built;
// writing that file is off unless SetWriteCache(true) (the game never writes its content, a baking
// run does).
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class Navigation : public WorldSystem {
 public:
  // Builds the mesh of the World's current scene now (loading the cache when it matches). False when
  // nothing walkable was found; queries then fail.
  bool Build(World& world);
  // Builds at the next scene load and on the first query until then.
  void Attach(World& world);
  void MarkDirty() { dirty_ = true; }

  bool hasMesh() const { return !mesh_.empty(); }
  bool loadedFromCache() const { return loadedFromCache_; }
  const NavMesh& mesh() const { return mesh_; }
  void SetWriteCache(bool write) { writeCache_ = write; }

  std::optional<NavMeshHit> SamplePosition(const Vec3& point, float maxDistance, int areaMask = ALL_AREAS);
  NavMeshPath CalculatePath(const Vec3& from, const Vec3& to, int areaMask = ALL_AREAS);
  // The same, answering true only for a complete path.
  bool CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavMeshPath& path);

  // The area mask of a list of area numbers (each modulo 32); an empty list means every area.
  static int AreaMask(const std::vector<int>& areas);
  // What the builder would read from the World's scene.
  static NavMeshInput CollectSources(World& world);

  void SceneUnloading(World& world, const std::string& scene) override;

 private:
  void EnsureBuilt();
  bool LoadCache(const std::string& path, uint64_t hash);
  void SaveCache(const std::string& path, uint64_t hash) const;

  NavMesh mesh_;
  World* world_ = nullptr;
  Subscription sceneLoaded_;
  bool dirty_ = true;
  bool loadedFromCache_ = false;
  bool writeCache_ = false;
};

}  // namespace engine
