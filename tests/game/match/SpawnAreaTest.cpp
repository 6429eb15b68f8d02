/*
 * Samples spawn areas, which answer random points of a flat rectangle centred on the marker. The
 * fixture places an area of given width and depth, and the tests check its limits, its height and
 * that the marker's rotation and scale are ignored. The last test uses worlds of its own to show
 * that the points follow from the world's seed.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/match/SpawnArea.h"

namespace {

using engine::Vec3;

struct SpawnAreaWorld : ::testing::Test {
  engine::World world;
  game::SpawnArea* Area(Vec3 position, float sizeX, float sizeZ) {
    auto* o = world.CreateObject("Spawn Area");
    o->transform().SetPosition(position);
    auto* a = o->AddComponent<game::SpawnArea>();
    a->areaSizeX = sizeX;
    a->areaSizeZ = sizeZ;
    return a;
  }
};

TEST_F(SpawnAreaWorld, AZeroSizedAreaAlwaysAnswersItsOwnPosition) {
  auto* a = Area({3, 2, -7}, 0, 0);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a->GetSpawnPosition(), Vec3(3, 2, -7));
}

TEST_F(SpawnAreaWorld, PointsFillTheRectangleAtTheMarkersHeight) {
  // The sizes are full widths, so x stays within 10 ± 3 and z within -5 ± 1, while y is the
  // marker's own 4.
  auto* a = Area({10, 4, -5}, 6, 2);
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (int i = 0; i < 2000; ++i) {
    const Vec3 p = a->GetSpawnPosition();
    ASSERT_EQ(p.y, 4.f);
    ASSERT_GE(p.x, 7.f);
    ASSERT_LE(p.x, 13.f);
    ASSERT_GE(p.z, -6.f);
    ASSERT_LE(p.z, -4.f);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
  }
  EXPECT_LT(minX, 7.05f);
  EXPECT_GT(maxX, 12.95f);
  EXPECT_LT(minZ, -5.98f);
  EXPECT_GT(maxZ, -4.02f);
}

TEST_F(SpawnAreaWorld, RotationAndScaleOfTheMarkerDoNotMatter) {
  auto* parent = world.CreateObject("Map");
  parent->transform().SetLocalScale({5, 5, 5});
  auto* a = Area({0, 0, 0}, 2, 2);
  a->transform().SetParent(&parent->transform());
  a->transform().SetLocalPosition({1, 0, 0});  // world (5, 0, 0) under the scaled parent
  // Turned by 45 degrees, the square's corners would reach 1.41 from the centre, and scaled by 5
  // its sides would reach 5. The limits below allow just 1 around (5, 0, 0), plus rounding.
  a->transform().SetEulerAngles({0, 45, 0});
  for (int i = 0; i < 500; ++i) {
    const Vec3 p = a->GetSpawnPosition();
    ASSERT_GE(p.x, 4.f - 1e-4f);
    ASSERT_LE(p.x, 6.f + 1e-4f);
    ASSERT_GE(p.z, -1.f - 1e-4f);
    ASSERT_LE(p.z, 1.f + 1e-4f);
    ASSERT_NEAR(p.y, 0.f, 1e-4f);
  }
}

TEST(SpawnAreaSeeds, TheSameSeedGivesTheSameSpawnPoints) {
  // Each run has a fresh world, so no draws carry over from one run to the next, and seeding comes
  // before the first point is taken.
  auto run = [](uint32_t seed) {
    engine::World w;
    w.random().Seed(seed);
    auto* a = w.CreateObject("Area")->AddComponent<game::SpawnArea>();
    a->areaSizeX = 20;
    a->areaSizeZ = 30;
    std::vector<Vec3> points;
    for (int i = 0; i < 5; ++i) points.push_back(a->GetSpawnPosition());
    return points;
  };
  EXPECT_EQ(run(42), run(42));
  EXPECT_NE(run(42), run(43));
}

}  // namespace
