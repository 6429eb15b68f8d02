#pragma once
// NavMeshSettings: a scene's navigation build settings, its per-area traversal costs and where its
// built mesh is cached. Putting one in a scene builds the scene's navigation mesh when the scene has
// loaded (see Navigation).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshSettings : public Component {
 public:
  float agentRadius = 0.5f;
  float agentHeight = 2.f;
  float agentClimb = 0.4f;
  float agentSlope = 45.f;
  float cellSize = 0.3f;
  float cellHeight = 0.2f;
  // Cost per unit of length of each area, by area number; missing entries cost 1, and costs below
  // 1 count as 1.
  std::vector<float> areaCosts;
  // The cached mesh, relative to the content directory (say "scenes/arena.navmesh"); "" = none.
  std::string cacheFile;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

  NavMeshBuildSettings buildSettings() const;
};

}  // namespace engine
