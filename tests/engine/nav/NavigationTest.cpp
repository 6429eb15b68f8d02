#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "NavFixture.h"
#include "engine/core/Log.h"

namespace nav_test {

using engine::NavMeshPath;
using engine::NavMeshPathStatus;

// True when the segment a-b passes through the box footprint [-h, h] x [-h, h] (shrunk by `slack`).
bool CrossesSquare(const Vec3& a, const Vec3& b, float h, float slack) {
  for (int i = 0; i <= 200; ++i) {
    const Vec3 p = a + (b - a) * (static_cast<float>(i) / 200.f);
    if (std::abs(p.x) < h - slack && std::abs(p.z) < h - slack) return true;
  }
  return false;
}

TEST_F(NavTest, PathGoesAroundTheObstacleAndItsCornersAvoidIt) {
  FloorWithObstacle(world);
  NavMeshPath path;
  ASSERT_TRUE(nav().CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0), engine::ALL_AREAS, path));
  ASSERT_GE(path.corners.size(), 3u);  // a straight line would cross the box
  EXPECT_NEAR(path.corners.front().x, -8, 0.1);
  EXPECT_NEAR(path.corners.front().z, 0, 0.1);
  EXPECT_NEAR(path.corners.back().x, 8, 0.1);
  EXPECT_NEAR(path.corners.back().z, 0, 0.1);
  for (size_t i = 1; i < path.corners.size(); ++i)
    EXPECT_FALSE(CrossesSquare(path.corners[i - 1], path.corners[i], 2, 0.05f)) << "segment " << i;
  // The corners keep about the agent radius (0.5) from the box.
  for (size_t i = 1; i + 1 < path.corners.size(); ++i) {
    const Vec3& c = path.corners[i];
    EXPECT_GT(std::max(std::abs(c.x), std::abs(c.z)), 2.2f);
    EXPECT_NEAR(c.y, 0, 0.25);
  }
}

TEST_F(NavTest, SamplePositionFindsTheNearestPointWithinTheDistanceOnly) {
  FloorWithObstacle(world);
  struct Case {
    Vec3 point;
    float maxDistance;
    bool found;
    Vec3 expected;  // when found
    float tolerance;
  };
  const Case cases[] = {
      {{5, 1.5f, 5}, 2, true, {5, 0, 5}, 0.25f},         // straight below
      {{5, 3, 5}, 2, false, {}, 0},                      // too high above
      {{5, 3, 5}, 10, true, {5, 0, 5}, 0.25f},           // found with a larger reach
      {{12, 0, 0}, 3.5f, true, {9.5f, 0, 0}, 0.35f},     // beyond the edge: the eroded border
      {{12, 0, 0}, 2, false, {}, 0},                     // the border lies 2.5 away
      {{0, 0, 0.5f}, 3, true, {0, 0, 2.75f}, 0.3f},      // inside the obstacle: out to its ring
      {{40, 0, 40}, 1000, true, {9.5f, 0, 9.5f}, 0.4f},  // far away with a long reach
  };
  for (const Case& c : cases) {
    auto hit = nav().SamplePosition(c.point, c.maxDistance);
    ASSERT_EQ(hit.has_value(), c.found)
        << c.point.x << "," << c.point.y << "," << c.point.z << " within " << c.maxDistance;
    if (!hit) continue;
    EXPECT_NEAR(hit->position.x, c.expected.x, c.tolerance);
    EXPECT_NEAR(hit->position.y, c.expected.y, c.tolerance);
    EXPECT_NEAR(hit->position.z, c.expected.z, c.tolerance);
    EXPECT_NEAR(hit->distance, glm::length(hit->position - c.point), 1e-4);
    EXPECT_LE(hit->distance, c.maxDistance);
    EXPECT_EQ(hit->area, 0);
  }
  EXPECT_FALSE(nav().SamplePosition(Vec3(5, 0, 5), 2, 1 << 3).has_value());  // no area 3 here
  EXPECT_FALSE(nav().SamplePosition(Vec3(5, 0, 5), -1).has_value());
}

// Two rooms (area 0) joined only by a corridor of area 1.
void RoomsAndCorridor(engine::World& w) {
  Slab(w, "RoomA", -10, -3, -4, 3, 0, 1, 0);
  Slab(w, "Corridor", -4, -1.2f, 4, 1.2f, 0, 1, 1);
  Slab(w, "RoomB", 4, -3, 10, 3, 0, 1, 0);
}

TEST_F(NavTest, AreaMaskWithoutTheOnlyCorridorMakesThePathFail) {
  RoomsAndCorridor(world);
  NavMeshPath path;
  EXPECT_TRUE(nav().CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0), engine::ALL_AREAS, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Complete);

  const int roomsOnly = engine::Navigation::AreaMask({0, 2});
  EXPECT_FALSE(nav().CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0), roomsOnly, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  EXPECT_LT(path.corners.back().x, -3.4);  // it gets as far as room A's door
  // The target room itself cannot be reached, and the corridor is not on the mesh for this mask.
  auto inCorridor = nav().SamplePosition(Vec3(0, 0, 0), 1, roomsOnly);
  EXPECT_FALSE(inCorridor.has_value());
  auto corridor = nav().SamplePosition(Vec3(0, 0, 0), 1, 1 << 1);
  ASSERT_TRUE(corridor.has_value());
  EXPECT_EQ(corridor->area, 1);
  // A path to the point just sampled reuses that search only under the same mask.
  EXPECT_TRUE(nav().CalculatePath(Vec3(-8, 0, 0), corridor->position, engine::ALL_AREAS, path));
  nav().SamplePosition(Vec3(0, 0, 0), 1, 1 << 1);
  EXPECT_FALSE(nav().CalculatePath(Vec3(-8, 0, 0), corridor->position, roomsOnly, path));
  // A start off the mesh for the mask gives no path at all.
  EXPECT_EQ(nav().CalculatePath(Vec3(0, 0, 0), Vec3(8, 0, 0), roomsOnly).status, NavMeshPathStatus::Invalid);
}

TEST_F(NavTest, AreaMaskOfAListFollowsTheBotRule) {
  EXPECT_EQ(engine::Navigation::AreaMask({}), engine::ALL_AREAS);
  EXPECT_EQ(engine::Navigation::AreaMask({0, 1, 2}), 0b111);
  EXPECT_EQ(engine::Navigation::AreaMask({33, -1}), static_cast<int>((1u << 1) | (1u << 31)));
}

// A floor cut in two by a wall with a near gap (covered by area 1) and a far gap (area 0).
void TwoGaps(engine::World& w, float nearGapCost) {
  {
    engine::World::ConstructionScope build(w);
    auto* settings = w.CreateObject("Navigation")->AddComponent<engine::NavMeshSettings>();
    settings->areaCosts = {1, nearGapCost};
  }
  Slab(w, "Floor", -10, -10, 10, 10, 0, 1, 0);
  Slab(w, "NearGap", -1.5f, -1, 1.5f, 1, 0.05f, 1, 1);
  Slab(w, "WallLeft", -10, -0.5f, -1.5f, 0.5f, 2, 2);
  Slab(w, "WallMiddle", 1.5f, -0.5f, 6, 0.5f, 2, 2);
  Slab(w, "WallRight", 9, -0.5f, 10, 0.5f, 2, 2);
}

float FarthestX(const NavMeshPath& path) {
  float x = -100;
  for (auto& c : path.corners) x = std::max(x, c.x);
  return x;
}

TEST_F(NavTest, AreaCostsSteerPathsToCheaperGround) {
  TwoGaps(world, 1);
  NavMeshPath path;
  ASSERT_TRUE(nav().CalculatePath(Vec3(0, 0, -6), Vec3(0, 0, 6), engine::ALL_AREAS, path));
  EXPECT_LT(FarthestX(path), 2);  // straight through the near gap

  engine::World expensive;
  engine::WorldScope s(expensive);
  TwoGaps(expensive, 50);
  auto& nav2 = expensive.Service<engine::Navigation>();
  ASSERT_TRUE(nav2.CalculatePath(Vec3(0, 0, -6), Vec3(0, 0, 6), engine::ALL_AREAS, path));
  EXPECT_GT(FarthestX(path), 6);  // round by the far gap
  EXPECT_FLOAT_EQ(nav2.mesh().GetAreaCost(1), 50);
}

TEST_F(NavTest, TriggersAndBodiesAreNotPartOfTheMap) {
  Slab(world, "Floor", -10, -10, 10, 10, 0, 1, 0);
  auto* zone = Slab(world, "Zone", -2, -2, 2, 2, 2, 2);
  zone->GetComponent<engine::BoxCollider>()->isTrigger = true;
  auto* crate = Slab(world, "Crate", 4, -2, 6, 2, 2, 2);
  crate->AddComponent<engine::Rigidbody>();
  NavMeshPath path;
  ASSERT_TRUE(nav().CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0), engine::ALL_AREAS, path));
  EXPECT_EQ(path.corners.size(), 2u);  // straight across
}

TEST_F(NavTest, NoWalkableGroundAnswersFailuresNotErrors) {
  Slab(world, "Obstacle", -2, -2, 2, 2, 2, 2);  // not marked walkable
  engine::LogCapture capture;
  EXPECT_FALSE(nav().SamplePosition(Vec3(0, 3, 0), 100).has_value());
  EXPECT_EQ(nav().CalculatePath(Vec3(0), Vec3(1, 0, 0)).status, NavMeshPathStatus::Invalid);
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_TRUE(capture.Contains("[Navigation] no navigation mesh"));
}

TEST_F(NavTest, SceneLoadBuildsTheMeshAndUnloadDropsIt) {
  world.RegisterScene("Arena", [](engine::World& w, std::string&) {
    w.CreateObject("Navigation")->AddComponent<engine::NavMeshSettings>();
    FloorWithObstacle(w);
    return true;
  });
  world.RegisterScene("Menu", [](engine::World& w, std::string&) {
    w.CreateObject("Camera");
    return true;
  });
  engine::LogCapture capture;
  ASSERT_TRUE(world.LoadScene("Arena"));
  EXPECT_TRUE(nav().hasMesh());  // before any query
  EXPECT_TRUE(capture.Contains("navigation mesh for scene \"Arena\""));
  ASSERT_TRUE(world.LoadScene("Menu"));
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_FALSE(nav().SamplePosition(Vec3(0), 100).has_value());
  ASSERT_TRUE(world.LoadScene("Arena"));
  EXPECT_TRUE(nav().hasMesh());
}

TEST_F(NavTest, MeshSurvivesSerializingAndRefusesDamagedBytes) {
  FloorWithObstacle(world);
  engine::NavMesh mesh;
  ASSERT_TRUE(mesh.Build(engine::Navigation::CollectSources(world), {}));
  const std::vector<uint8_t> bytes = mesh.Serialize();
  engine::NavMesh copy;
  ASSERT_TRUE(copy.Deserialize(bytes));
  EXPECT_EQ(copy.polygonCount(), mesh.polygonCount());
  EXPECT_EQ(copy.CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0)).corners,
            mesh.CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0)).corners);

  std::string error;
  std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 10);
  EXPECT_FALSE(copy.Deserialize(truncated, &error));
  EXPECT_TRUE(copy.empty());
  std::vector<uint8_t> lying = bytes;
  lying[76 + 24] ^= 0x40;  // the tile's polygon count no longer fits the buffer
  EXPECT_FALSE(copy.Deserialize(lying, &error));
  EXPECT_FALSE(copy.Deserialize(std::vector<uint8_t>(3, 0), &error));
  EXPECT_FALSE(copy.CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0)).status == NavMeshPathStatus::Complete);
}

}  // namespace nav_test
