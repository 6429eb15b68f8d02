/*
 * Reads, validates and applies a scene's gravity, fixed step and ignored layer pairs. Check()
 * gathers every problem instead of stopping at the first, and Apply() hands the values to the
 * World's clock and PhysicsWorld.
 */
#include "engine/physics/PhysicsSettings.h"

#include <string>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

ARENA_REGISTER_ASSET(PhysicsSettings, SceneSettingsBlock);

void PhysicsSettings::VisitFields(FieldVisitor& v) {
  SceneSettingsBlock::VisitFields(v);
  ARENA_FIELD(v, gravity);
  ARENA_FIELD(v, fixedTimestep);
  ARENA_FIELD(v, ignoredLayerPairs);
}

std::vector<std::string> PhysicsSettings::Check() const {
  std::vector<std::string> problems;
  // Written as a negation so that NaN is reported too.
  if (!(fixedTimestep > 0))
    problems.push_back("fixedTimestep: must be above 0 seconds, found " + std::to_string(fixedTimestep));
  auto valid = [](int layer) { return layer >= 0 && layer < PhysicsWorld::LAYER_COUNT; };
  for (size_t i = 0; i < ignoredLayerPairs.size(); ++i) {
    const LayerPair& p = ignoredLayerPairs[i];
    if (!valid(p.layerA) || !valid(p.layerB))
      problems.push_back("ignoredLayerPairs/" + std::to_string(i) + ": layers run from 0 to 31, found (" +
                         std::to_string(p.layerA) + ", " + std::to_string(p.layerB) + ")");
  }
  return problems;
}

void PhysicsSettings::Apply(World& world) {
  auto& physics = world.Service<PhysicsWorld>();
  physics.SetGravity(gravity);
  world.time().SetFixedDeltaTime(fixedTimestep);
  // Every pair is set to collide first, so ignores left from before do not survive. Starting b at
  // a is enough, since IgnoreLayerCollision updates both layers' masks.
  for (int a = 0; a < PhysicsWorld::LAYER_COUNT; ++a)
    for (int b = a; b < PhysicsWorld::LAYER_COUNT; ++b) physics.IgnoreLayerCollision(a, b, false);
  for (const LayerPair& p : ignoredLayerPairs) physics.IgnoreLayerCollision(p.layerA, p.layerB, true);
}

}  // namespace engine
