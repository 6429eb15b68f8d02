// The match scenes the catalogue names, as the game loads them: each one builds, its navigation mesh
// builds from its colliders, and every place a character starts or appears is on that mesh and reachable
// from every other, so bots can walk the whole map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "game/data/GameInstance.h"
#include "game/match/GameplayManager.h"
#include "game/match/HideArea.h"
#include "game/match/SimpleCubeData.h"
#include "game/match/SimpleLineData.h"
#include "game/match/SimpleSphereData.h"
#include "game/match/SpawnArea.h"
#include "game/match/TrapEntity.h"
#include "game/network/SimpleStartPoint.h"

namespace {

// One row of the parameterised suite: the scene to load, the fewest start points it must hold, and
// whether both teams' spawn area lists must also be filled.
struct MapCase {
  const char* scene;
  size_t minStartPoints;
  bool teams;
};

// GoogleTest builds a fresh fixture for every test and parameter, so each test loads its scene
// into a new world and nothing carries over. A fatal failure in SetUp keeps the test body from
// running, so the bodies can rely on a loaded scene.
class RepositoryMaps : public ::testing::TestWithParam<MapCase> {
 protected:
  void SetUp() override {
    auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
    ASSERT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
    std::vector<engine::ContentError> errors;
    ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library, &errors))
        << engine::JoinContentErrors(errors);
    ASSERT_TRUE(world.LoadScene(GetParam().scene)) << GetParam().scene;
    // One frame runs before any check, so the tests see the scene after its first step rather than
    // as just loaded.
    world.Step(1.0 / 50);
  }

  engine::Navigation& nav() { return world.Service<engine::Navigation>(); }

  // The point on the mesh under `p`, failing the test when there is none right there: a place inside a
  // crate or a wall snaps to the mesh around it, further than a step away.
  engine::Vec3 OnMesh(const engine::Vec3& p, const std::string& what) {
    // The search reaches 1 unit, but the hit must then lie less than 0.3 away horizontally. A hit
    // offset by (0.2, 0.2) passes, 0.08 against 0.09, while (0.25, 0.2) fails with 0.1025. Height
    // is left out of that second check, so a marker may float a little above the floor.
    auto hit = nav().SamplePosition(p, 1.0f);
    const float dx = hit ? hit->position.x - p.x : 0, dz = hit ? hit->position.z - p.z : 0;
    // This failure is not fatal, so callers go on and one run reports every misplaced point. The
    // original point is returned in that case, to give the caller something to path to.
    EXPECT_TRUE(hit && dx * dx + dz * dz < 0.3f * 0.3f)
        << what << " at (" << p.x << ", " << p.y << ", " << p.z << ") is not on the navigation mesh";
    return hit ? hit->position : p;
  }

  // The world must be declared before the scope that refers to it. Destruction runs in reverse, so
  // the scope ends while the world still exists.
  engine::World world;
  engine::WorldScope scope{world};
};

TEST_P(RepositoryMaps, BuildsAWalkableMeshThatJoinsEveryStartAndSpawnPlace) {
  const MapCase& map = GetParam();
  ASSERT_TRUE(nav().hasMesh()) << map.scene;

  auto starts = world.FindObjectsOfType<game::SimpleStartPoint>();
  EXPECT_GE(starts.size(), map.minStartPoints);
  auto* gameplay = game::GameplayManager::Singleton();
  ASSERT_NE(gameplay, nullptr);
  ASSERT_FALSE(gameplay->characterSpawnAreas.empty());
  if (map.teams) {
    EXPECT_FALSE(gameplay->characterSpawnAreasForTeamA.empty());
    EXPECT_FALSE(gameplay->characterSpawnAreasForTeamB.empty());
  }

  // Each position travels with a label, so a failure further down can name the marker or area it
  // came from.
  std::vector<std::pair<std::string, engine::Vec3>> places;
  for (auto* s : starts) places.emplace_back("start point " + s->gameObject().name(), s->position());
  for (auto* area : world.FindObjectsOfType<game::SpawnArea>()) {
    const engine::Vec3 c = area->transform().position();
    // The offsets run from -hx to +hx in steps of hx / 2. With areaSizeX 8, hx is 4 and x takes
    // -4, -2, 0, 2 and 4, so each area adds 25 places. The grid lies along the world axes,
    // whatever rotation the area has.
    const float hx = area->areaSizeX / 2, hz = area->areaSizeZ / 2;
    // A grid over the whole rectangle, edges included: nothing may appear inside an obstacle.
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j)
        places.emplace_back("spawn area " + area->gameObject().name(),
                            c + engine::Vec3{-hx + hx * i / 2, 0, -hz + hz * j / 2});
  }
  // The start point count above is only an EXPECT, so this ASSERT is what guards places.front()
  // below.
  ASSERT_FALSE(places.empty());

  // One origin is enough: two places that can both be reached from it are joined through it,
  // provided walks work in both directions. That takes one path per place instead of one per pair.
  const engine::Vec3 from = OnMesh(places.front().second, places.front().first);
  for (const auto& [what, p] : places) {
    const engine::Vec3 to = OnMesh(p, what);
    engine::NavMeshPath path;
    EXPECT_TRUE(nav().CalculatePath(from, to, engine::ALL_AREAS, path))
        << map.scene << ": no walk from " << places.front().first << " to " << what;
  }
}

TEST_P(RepositoryMaps, WallsAreTaggedForTheCameraAndTheMapHasCoverFoliageGlassAndTraps) {
  const size_t walls = world.FindGameObjectsWithTag("Wall").size();
  const size_t bushes = world.FindGameObjectsWithTag("Bush").size();
  const size_t glass = world.FindGameObjectsWithTag("Glass").size();
  const size_t traps = world.FindGameObjectsWithTag("Trap").size();
  size_t waypoints = 0;
  // Waypoints are recognised by name, not by tag, so the whole hierarchy is walked with an
  // explicit stack. The visiting order doesn't matter because only the total is used.
  std::vector<engine::GameObject*> open(world.roots().begin(), world.roots().end());
  while (!open.empty()) {
    engine::GameObject* g = open.back();
    open.pop_back();
    if (g->name().find("Waypoint") != std::string::npos) ++waypoints;
    for (auto* c : g->transform().children()) open.push_back(c);
  }
  EXPECT_GE(walls, 4u);
  EXPECT_GE(bushes, 2u);
  EXPECT_GE(glass, 2u);
  EXPECT_GE(traps, 2u);
  // This is a total for the whole map: 2 traps need at least 4 waypoints. It doesn't show how they
  // are shared out, which the next test checks trap by trap.
  EXPECT_GE(waypoints, 2 * traps);
}

TEST_P(RepositoryMaps, BushesHideTrapsPatrolTheirLanesAndTheTablesFillTheMap) {
  auto bushes = world.FindObjectsOfType<game::HideArea>();
  // Comparing the counts catches a bush that has the tag but not the component, or the component
  // but not the tag.
  EXPECT_EQ(bushes.size(), world.FindGameObjectsWithTag("Bush").size());
  for (auto* bush : bushes) {
    EXPECT_FALSE(bush->rendererAndMaterials.empty()) << bush->gameObject().name();
    for (const auto& entry : bush->rendererAndMaterials) {
      EXPECT_TRUE(entry.renderer) << bush->gameObject().name() << " names a renderer that is not there";
      EXPECT_FALSE(entry.insideMaterials.empty());
    }
  }
  auto traps = world.FindObjectsOfType<game::TrapEntity>();
  EXPECT_EQ(traps.size(), world.FindGameObjectsWithTag("Trap").size());
  for (auto* trap : traps) {
    // Fatal, unlike the bush checks, so the first trap with too short a lane ends the test.
    ASSERT_GE(trap->moveWaypoints.size(), 2u) << trap->gameObject().name() << " would stand still";
    for (const auto& waypoint : trap->moveWaypoints) {
      // Must be an ASSERT because the reference is dereferenced on the next line.
      ASSERT_TRUE(waypoint) << trap->gameObject().name();
      // The returned point is dropped; OnMesh is called for the check it makes.
      OnMesh(waypoint->transform().position(), trap->gameObject().name() + " waypoint " + waypoint->name());
    }
  }
  auto* gameplay = game::GameplayManager::Singleton();
  ASSERT_NE(gameplay, nullptr);
  EXPECT_FALSE(gameplay->pickupSpawnAreas.empty());
  EXPECT_FALSE(gameplay->powerUpSpawnAreas.empty());
  ASSERT_FALSE(gameplay->pickups.empty());
  ASSERT_FALSE(gameplay->powerUps.empty());
  auto& content = world.Service<engine::Content>();
  for (const auto& p : gameplay->pickups) {
    // Only the template's name is looked up in the library. Nothing is instantiated, so a missing
    // template shows up here without spawning any item.
    EXPECT_TRUE(content.library()->HasTemplate(p.pickupTemplate.name())) << p.pickupTemplate.name();
    EXPECT_GT(p.amount, 0);
  }
  for (const auto& p : gameplay->powerUps) {
    EXPECT_TRUE(content.library()->HasTemplate(p.powerUpTemplate.name())) << p.powerUpTemplate.name();
    EXPECT_GT(p.amount, 0);
  }
}

// The scene name becomes the test's suffix, so it must be unique in this list and hold only
// characters GoogleTest accepts in a test name, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Scenes, RepositoryMaps,
                         ::testing::Values(MapCase{"Arena01", 8, false}, MapCase{"Team01", 8, true},
                                           MapCase{"BRMap01", 30, false}),
                         [](const auto& info) { return std::string(info.param.scene); });

// The battle-royale island: room for thirty characters, the drop box, three zone patterns of five
// stages each shrinking inside the one before, the aircraft's routes crossing the drop box, the zone
// object and the minimap camera.
TEST(RepositoryMapsBattleRoyale, HasTheZoneMarkersAndTheFlightRoutes) {
  engine::World world;
  engine::WorldScope scope{world};
  auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
  ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library, nullptr));
  ASSERT_TRUE(world.LoadScene("BRMap01"));
  auto cubes = world.FindObjectsOfType<game::SimpleCubeData>();
  // Fatal because cubes[0] is read next. Exactly one box is allowed, so there is no doubt which
  // one the routes are measured against.
  ASSERT_EQ(cubes.size(), 1u);
  const engine::Vec3 box = cubes[0]->transform().position();
  const engine::Vec3 size = cubes[0]->size;
  EXPECT_GE(size.x, 150.f);
  EXPECT_GE(size.z, 150.f);

  auto routes = world.FindObjectsOfType<game::SimpleLineData>();
  EXPECT_GE(routes.size(), 3u);
  for (auto* r : routes) {
    // Both ends lie outside the drop box and the route passes through it.
    const engine::Vec3 a = r->GetFromPosition(), b = r->GetToPosition();
    const engine::Vec3 mid = (a + b) * 0.5f;
    // An end is outside when the larger of its x and z distances from the centre exceeds half the
    // width. For a box 200 wide centred on 0, an end at (-120, 30) gives 120, which is more than
    // 100.
    EXPECT_GT(std::max(std::abs(a.x - box.x), std::abs(a.z - box.z)), size.x / 2) << r->gameObject().name();
    EXPECT_GT(std::max(std::abs(b.x - box.x), std::abs(b.z - box.z)), size.x / 2) << r->gameObject().name();
    EXPECT_LT(std::abs(mid.x - box.x), size.x / 2);
    EXPECT_NEAR(a.y, box.y, 0.01f);
  }

  // Stages by pattern, in authored order ("Pattern<p>Stage<s>").
  std::map<std::string, std::vector<game::SimpleSphereData*>> patterns;
  // The text before "Stage" is the key, so "Pattern2Stage3" is filed under "Pattern2". A name
  // without "Stage" is kept whole and forms its own group, which then fails the minimum stage
  // count.
  for (auto* s : world.FindObjectsOfType<game::SimpleSphereData>()) {
    const std::string& name = s->gameObject().name();
    patterns[name.substr(0, name.find("Stage"))].push_back(s);
  }
  EXPECT_GE(patterns.size(), 3u);
  for (auto& [pattern, stages] : patterns) {
    // Names are compared as text, which matches stage order while stage numbers have one digit;
    // "Stage10" would sort before "Stage2".
    std::sort(stages.begin(), stages.end(),
              [](auto* a, auto* b) { return a->gameObject().name() < b->gameObject().name(); });
    EXPECT_GE(stages.size(), 4u) << pattern;
    EXPECT_LE(stages.size(), 5u) << pattern;
    for (size_t i = 1; i < stages.size(); ++i) {
      // A circle lies inside another when the distance between centres plus the inner radius is at
      // most the outer radius. Radii of 100 and 60 with centres 35 apart give 95, which fits. The
      // extra 0.01 absorbs rounding.
      const engine::Vec3 d = stages[i]->transform().position() - stages[i - 1]->transform().position();
      const float apart = std::sqrt(d.x * d.x + d.z * d.z);
      EXPECT_LE(apart + stages[i]->radius, stages[i - 1]->radius + 0.01f)
          << pattern << " stage " << i + 1 << " leaves the circle before it";
    }
  }
  EXPECT_NE(world.Find("Zone/ZoneCircle"), nullptr);
  EXPECT_TRUE(std::any_of(world.roots().begin(), world.roots().end(),
                          [](auto* o) { return o->name() == "MinimapCamera"; }));
}

}  // namespace
