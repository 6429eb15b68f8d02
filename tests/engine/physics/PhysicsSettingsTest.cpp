// A scene's authored physics block sets gravity, the fixed step and the layer ignore table as the
// scene loads, before its objects wake; bad values fail the scene with the block's path.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ContentValidator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

const char* ARENA = R"({
  "settings": {"PhysicsSettings": {"gravity": [0, -20, 0], "fixedTimestep": 0.01,
    "ignoredLayerPairs": [{"layerA": 4, "layerB": 4}, {"layerA": 8, "layerB": 8}]}},
  "objects": [{"name": "Floor"}]})";

struct PhysicsScenes {
  engine::World world;
  engine::WorldScope scope{world};
  std::map<std::string, std::string> files;

  explicit PhysicsScenes(const std::string& broken = "") {
    files["project.json"] = R"({"name": "Test", "scenes": ["Arena", "Plain", "Broken"]})";
    files["scenes/Arena.json"] = ARENA;
    files["scenes/Plain.json"] = R"({"objects": [{"name": "Floor"}]})";
    files["scenes/Broken.json"] = broken.empty() ? std::string(R"({"objects": []})")
                                                 : R"({"settings": {"PhysicsSettings": )" + broken +
                                                       R"(}, "objects": [{"name": "Thing"}]})";
    world.Service<engine::Content>().Attach(world, engine::ContentLibrary::FromFiles(files));
  }
  engine::PhysicsWorld& physics() { return world.Service<engine::PhysicsWorld>(); }
};

}  // namespace

TEST(PhysicsSettings, ASceneBlockSetsGravityStepAndExactlyTheListedPairs) {
  PhysicsScenes s;
  // A pair set in code before the load is not part of the authored table.
  s.physics().IgnoreLayerCollision(2, 3, true);
  ASSERT_TRUE(s.world.LoadScene("Arena"));
  EXPECT_EQ(s.physics().gravity(), engine::Vec3(0, -20, 0));
  EXPECT_DOUBLE_EQ(s.world.time().fixedDeltaTime(), 0.01);
  EXPECT_TRUE(s.physics().GetIgnoreLayerCollision(4, 4));  // damage volumes never meet each other
  EXPECT_TRUE(s.physics().GetIgnoreLayerCollision(8, 8));  // nor do characters
  EXPECT_FALSE(s.physics().GetIgnoreLayerCollision(4, 8));
  EXPECT_FALSE(s.physics().GetIgnoreLayerCollision(0, 0));
  EXPECT_FALSE(s.physics().GetIgnoreLayerCollision(2, 3));
  // A scene without the block keeps what is set.
  ASSERT_TRUE(s.world.LoadScene("Plain"));
  EXPECT_TRUE(s.physics().GetIgnoreLayerCollision(8, 8));
  EXPECT_DOUBLE_EQ(s.world.time().fixedDeltaTime(), 0.01);
}

TEST(PhysicsSettings, BadValuesFailTheSceneWithTheBlocksPathAndChangeNothing) {
  struct Case {
    const char* block;
    const char* message;
  };
  const Case cases[] = {
      {R"({"ignoredLayerPairs": [{"layerA": 4, "layerB": 32}]})",
       "scenes/Broken.json: /settings/PhysicsSettings/ignoredLayerPairs/0: layers run from 0 to 31, found "
       "(4, 32)"},
      {R"({"fixedTimestep": 0})",
       "scenes/Broken.json: /settings/PhysicsSettings/fixedTimestep: must be above 0"},
      {R"({"ignoredLayerPairs": [{"layerA": "four"}]})",
       "scenes/Broken.json: /settings/PhysicsSettings/ignoredLayerPairs/0/layerA: expected an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    PhysicsScenes s(c.block);
    engine::LogCapture log;
    s.world.LoadScene("Broken");
    EXPECT_TRUE(log.Contains(c.message)) << ::testing::PrintToString(log.Texts());
    EXPECT_DOUBLE_EQ(s.world.time().fixedDeltaTime(), 0.02);
    EXPECT_EQ(s.world.Find("Thing"), nullptr);
    // Validation finds the same problem without touching any World's physics.
    auto errors = engine::ValidateContent(engine::ContentLibrary::FromFiles(s.files));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find(c.message), std::string::npos) << errors[0].ToString();
  }
}
