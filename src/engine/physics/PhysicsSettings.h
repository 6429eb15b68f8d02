#pragma once
// A scene's physics, authored as its "PhysicsSettings" settings block instead of in code:
//
//   "settings": { "PhysicsSettings": {
//     "gravity": [0, -9.81, 0], "fixedTimestep": 0.02,
//     "ignoredLayerPairs": [ { "layerA": 4, "layerB": 4 }, { "layerA": 8, "layerB": 8 } ] } }
//
// Loading the scene sets the World's gravity and fixed step and replaces the whole layer ignore table
// with the listed pairs (every other pair collides), before the scene's objects wake; components may
// still add pairs of their own afterwards. A scene without the block leaves all of it as it was.
// Layers outside 0..31 and a step that is not positive fail the scene with the block's path.
#include <vector>

#include "engine/content/SceneSettingsBlock.h"
#include "engine/core/Fields.h"

namespace engine {

struct LayerPair {
  int layerA = 0;
  int layerB = 0;
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, layerA);
    ARENA_FIELD(v, layerB);
  }
};

class PhysicsSettings : public SceneSettingsBlock {
 public:
  Vec3 gravity{0, -9.81f, 0};
  double fixedTimestep = 0.02;
  std::vector<LayerPair> ignoredLayerPairs;

  void VisitFields(FieldVisitor& v) override;
  std::vector<std::string> Check() const override;
  void Apply(World& world) override;
};

}  // namespace engine
