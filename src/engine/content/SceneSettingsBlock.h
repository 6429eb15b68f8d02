#pragma once
// A scene settings block (see Content.h) that acts on the World while its scene loads: after the
// block has been read and before any object of the scene wakes, so the scene's components start
// under it. Check() reports bad values, which fail the scene (and content validation) with the scene
// file and the block's path; a block with problems is not applied. Validation reads and checks
// blocks without applying them.
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"

namespace engine {

class World;

class SceneSettingsBlock : public DataAsset {
 public:
  ~SceneSettingsBlock() override;
  // One message per problem (the field's name first); empty when the values are usable.
  virtual std::vector<std::string> Check() const { return {}; }
  virtual void Apply(World& world) = 0;
};

}  // namespace engine
