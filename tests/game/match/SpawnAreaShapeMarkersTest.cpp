/*
 * Places cube, sphere and line markers in an otherwise empty world and checks the points they
 * answer. A test builds its marker through the fixture's Marker helper, sets the shape's fields
 * afterwards and then asks for random positions, so the fields are read at the time of the call.
 * Limits are checked on each drawn point, while the lowest and highest values over 2000 draws show
 * that the points also reach close to the edges. Fixed axes are checked for exact values, since no
 * draw is involved in them.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "game/match/SimpleCubeData.h"
#include "game/match/SimpleLineData.h"
#include "game/match/SimpleSphereData.h"

namespace {

using engine::Vec3;

struct ShapeMarkerWorld : ::testing::Test {
  engine::World world;
  // The position is set before the component is added. Each call makes a new object, so one test
  // can hold several markers at once.
  template <typename T>
  T* Marker(Vec3 position) {
    auto* o = world.CreateObject("Marker");
    o->transform().SetPosition(position);
    return o->AddComponent<T>();
  }
};

TEST_F(ShapeMarkerWorld, ACubeWithEveryAxisFixedAnswersTheFixedOffsetsAndDrawsNothing) {
  auto* cube = Marker<game::SimpleCubeData>({1, 2, 3});
  cube->size = {10, 10, 10};
  cube->isFixRandomX = cube->isFixRandomY = cube->isFixRandomZ = true;
  // Added to the marker at (1, 2, 3), these give 1 - 1 = 0, 2 + 0.5 = 2.5 and 3 + 4 = 7.
  cube->fixRandomX = -1;
  cube->fixRandomY = 0.5f;
  cube->fixRandomZ = 4;
  // A second generator started from the world's seed. The comparison below holds only while
  // nothing has drawn from the world's sequence, so a draw added anywhere in this test would break
  // it.
  engine::Random reference(world.random().seed());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(cube->GetRandomPosition(), Vec3(0, 2.5f, 7));
  EXPECT_EQ(world.random().NextUInt(), reference.NextUInt());  // the sequence was left alone
}

TEST_F(ShapeMarkerWorld, ACubeDrawsEachFreeAxisWithinHalfItsSize) {
  auto* cube = Marker<game::SimpleCubeData>({0, 10, 0});
  // The free axes reach half the size either way: x within 1 and z within 3 of the marker. The
  // fixed y gives 10 + 5 = 15, outside the 8 to 12 that a height of 4 would span, so the size does
  // not clamp a fixed offset.
  cube->size = {2, 4, 6};
  cube->isFixRandomY = true;
  cube->fixRandomY = 5;
  // Started beyond any possible point, so the first draw replaces both.
  Vec3 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < 2000; ++i) {
    const Vec3 p = cube->GetRandomPosition();
    ASSERT_EQ(p.y, 15.f);
    ASSERT_LE(std::abs(p.x), 1.f);
    ASSERT_LE(std::abs(p.z), 3.f);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // The outer 0.02 of a span of 2 is a hundredth of it, so about twenty of 2000 draws should land
  // there. Shrinking the loop makes these four checks fragile.
  EXPECT_LT(lo.x, -0.98f);
  EXPECT_GT(hi.x, 0.98f);
  EXPECT_LT(lo.z, -2.95f);
  EXPECT_GT(hi.z, 2.95f);
}

TEST_F(ShapeMarkerWorld, AFixedValueIsAnOffsetFromTheMarkerNotAPlaceInTheWorld) {
  const struct {
    Vec3 position;
    Vec3 expected;
  } cases[] = {{{0, 0, 0}, {2, 2, 2}}, {{100, -50, 7}, {102, -48, 9}}};
  // At the origin an offset and a world position look the same; the second case tells them apart,
  // with 100 + 2, -50 + 2 and 7 + 2.
  for (const auto& c : cases) {
    auto* cube = Marker<game::SimpleCubeData>(c.position);
    cube->isFixRandomX = cube->isFixRandomY = cube->isFixRandomZ = true;
    cube->fixRandomX = cube->fixRandomY = cube->fixRandomZ = 2;
    EXPECT_EQ(cube->GetRandomPosition(), c.expected);
  }
}

TEST_F(ShapeMarkerWorld, ASphereAnswersPointsOfItsEnclosingCubeIncludingOutsideTheSphere) {
  auto* sphere = Marker<game::SimpleSphereData>({5, 5, 5});
  sphere->radius = 1;
  int outside = 0;
  for (int i = 0; i < 2000; ++i) {
    const Vec3 offset = sphere->GetRandomPosition() - Vec3(5, 5, 5);
    // The small slack absorbs the rounding of adding the marker's 5 and subtracting it again.
    ASSERT_LE(std::abs(offset.x), 1.f + 1e-5f);
    ASSERT_LE(std::abs(offset.y), 1.f + 1e-5f);
    ASSERT_LE(std::abs(offset.z), 1.f + 1e-5f);
    // The unit sphere fills about 4.19 of the cube's 8 units of volume, so near 950 of 2000 points
    // are expected here. Points kept to the sphere would leave the count at or near zero.
    if (glm::length(offset) > 1.f) ++outside;
  }
  // The cube's corners outside the sphere hold about half of its volume.
  EXPECT_GT(outside, 600);
  EXPECT_LT(outside, 1400);
}

TEST_F(ShapeMarkerWorld, ASphereHonoursFixedAxes) {
  auto* sphere = Marker<game::SimpleSphereData>({0, 0, 0});
  // With a span of 100, a y that was still drawn would practically never come out as exactly 1.
  sphere->radius = 50;
  sphere->isFixRandomY = true;
  sphere->fixRandomY = 1;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(sphere->GetRandomPosition().y, 1.f);
}

TEST_F(ShapeMarkerWorld, ALineWithAFixedHeightAnswersPointsAlongItAtThatHeight) {
  auto* line = Marker<game::SimpleLineData>({10, 20, 30});
  line->fromPoint = {0, 0, 0};
  line->toPoint = {10, 0, 0};
  // Both ends have y = 0, so an offset of 5 can come only from the fixed value.
  line->isFixRandomY = true;
  line->fixRandomY = 5;
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 2000; ++i) {
    const Vec3 offset = line->GetRandomPosition() - Vec3(10, 20, 30);
    ASSERT_EQ(offset.y, 5.f);
    ASSERT_EQ(offset.z, 0.f);
    ASSERT_GE(offset.x, 0.f);
    ASSERT_LE(offset.x, 10.f);
    lo = std::min(lo, offset.x);
    hi = std::max(hi, offset.x);
  }
  // One draw in 200 falls within 0.05 of a given end of this line of length 10, so about ten of
  // the 2000 do.
  EXPECT_LT(lo, 0.05f);
  EXPECT_GT(hi, 9.95f);
}

TEST_F(ShapeMarkerWorld, OneFractionServesEveryAxisOfALine) {
  auto* line = Marker<game::SimpleLineData>({0, 0, 0});
  line->fromPoint = {-2, 0, 4};
  line->toPoint = {6, 8, -4};
  for (int i = 0; i < 200; ++i) {
    const Vec3 p = line->GetRandomPosition();
    // Recovers the fraction from x, which runs from -2 to 6. At x = 0 it is 0.25, and y = 2 and z
    // = 2 must follow from it; separate draws for the axes would leave the line.
    const float t = (p.x + 2) / 8;
    ASSERT_GE(t, 0.f);
    ASSERT_LE(t, 1.f);
    ASSERT_NEAR(p.y, 8 * t, 1e-4f);
    ASSERT_NEAR(p.z, 4 - 8 * t, 1e-4f);
  }
}

TEST_F(ShapeMarkerWorld, ALinesEndsAreOffsetsFromTheMarker) {
  auto* line = Marker<game::SimpleLineData>({1, 1, 1});
  line->fromPoint = {-5, 0, 0};
  line->toPoint = {5, 2, 0};
  EXPECT_EQ(line->GetFromPosition(), Vec3(-4, 1, 1));
  EXPECT_EQ(line->GetToPosition(), Vec3(6, 3, 1));
}

TEST_F(ShapeMarkerWorld, AZeroSizedShapeAnswersItsPosition) {
  auto* cube = Marker<game::SimpleCubeData>({4, 4, 4});
  cube->size = {0, 0, 0};
  auto* sphere = Marker<game::SimpleSphereData>({4, 4, 4});
  sphere->radius = 0;
  // The ends keep their defaults, so the check below also requires those to be zero offsets.
  auto* line = Marker<game::SimpleLineData>({4, 4, 4});
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(cube->GetRandomPosition(), Vec3(4, 4, 4));
    EXPECT_EQ(sphere->GetRandomPosition(), Vec3(4, 4, 4));
    EXPECT_EQ(line->GetRandomPosition(), Vec3(4, 4, 4));
  }
}

TEST_F(ShapeMarkerWorld, MarkersAnswerThroughTheirCommonBase) {
  auto* cube = Marker<game::SimpleCubeData>({0, 0, 0});
  cube->size = {0, 0, 0};
  cube->isFixRandomZ = true;
  cube->fixRandomZ = 3;
  // The call through the base pointer must still reach the cube's own answer: zero width on x and
  // y, and the fixed 3 on z. The colour was not set here, so it is the default.
  game::BaseSimplePrimitiveData* base = cube;
  EXPECT_EQ(base->GetRandomPosition(), Vec3(0, 0, 3));
  EXPECT_EQ(base->gizmosColor, engine::Color(1, 0, 1, 1));
}

}  // namespace
