/*
 * Pins down the engine's conventions for math, random numbers, clock and transforms with small
 * worked numbers, so a changed axis, sign, rounding or range makes a test fail. Angles are in
 * degrees, forward is +Z, up is +Y and right is +X. Rotations are judged by where they send these
 * axes, not by comparing quaternions. The clock test steps a fresh World by hand, so its times
 * depend only on the deltas passed to Step and on the time scale.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

using engine::Vec3;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, AxesAndEulerConventions) {
  struct Case {
    Vec3 euler, local, expected;
  };
  for (const Case& c : {
           Case{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw right turns forward to +X
           Case{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // positive pitch looks down
           Case{{0, 0, 90}, {0, 1, 0}, {-1, 0, 0}},  // roll
           Case{{45, 90, 0}, {0, 0, 1}, {0.70710678f, -0.70710678f, 0}},
           Case{{0, 90, 90}, {0, 1, 0}, {0, 0, 1}},  // roll applied before yaw
       }) {
    // In the pitch 45, yaw 90 case, pitch first tips forward to (0, -0.7071, 0.7071), then yaw
    // carries the z part over to x.
    ExpectNear(engine::Euler(c.euler) * c.local, c.expected);
  }
}

TEST(Math, CameraBehindTargetWorkedExample) {
  // Pitch 45, yaw 0, 10 behind a target at the origin.
  const Vec3 camera = Vec3(0) - engine::Euler(45, 0, 0) * Vec3(0, 0, 1) * 10.f;
  // Forward at pitch 45 is (0, -0.7071, 0.7071); going back 10 along it flips both signs, which
  // puts the camera above and behind.
  ExpectNear(camera, {0, 7.0710678f, -7.0710678f});
}

TEST(Math, EulerAnglesRoundTrip) {
  for (Vec3 e : {Vec3(10, 20, 30), Vec3(350, 200, 5), Vec3(0, 270, 0), Vec3(80, 45, 0)}) {
    const Vec3 back = engine::EulerAngles(engine::Euler(e));
    // Several angle triples can describe one rotation, so the rebuilt rotation is compared through
    // two axes, which together fix it.
    ExpectNear(engine::Euler(back) * Vec3(0, 0, 1), engine::Euler(e) * Vec3(0, 0, 1));
    ExpectNear(engine::Euler(back) * Vec3(0, 1, 0), engine::Euler(e) * Vec3(0, 1, 0));
    for (int i = 0; i < 3; ++i) {
      // Angles come back in [0, 360), so a pitch of -10 has to read as 350.
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
  }
}

TEST(Math, LookRotationPointsForwardAndKeepsUp) {
  const Vec3 dir = glm::normalize(Vec3(1, -1, 2));
  const auto q = engine::LookRotation(dir, Vec3(0, 1, 0));
  ExpectNear(q * Vec3(0, 0, 1), dir);
  EXPECT_NEAR(glm::dot(q * Vec3(1, 0, 0), Vec3(0, 1, 0)), 0.f, 1e-5f) << "right stays level";
  // A zero direction gives no heading, so the result falls back to facing +Z.
  ExpectNear(engine::LookRotation(Vec3(0), Vec3(0, 1, 0)) * Vec3(0, 0, 1), {0, 0, 1});
  // With forward parallel to up, their cross product is zero and cannot supply a right axis, yet
  // forward must still be exact.
  ExpectNear(engine::LookRotation(Vec3(0, 1, 0), Vec3(0, 1, 0)) * Vec3(0, 0, 1), {0, 1, 0});
}

TEST(Math, HeadingAngleHelpers) {
  EXPECT_NEAR(engine::Heading({0, 0, 1}), 0, 1e-4);
  EXPECT_NEAR(engine::Heading({1, 0, 0}), 90, 1e-4);
  // Height is ignored: only x and z decide the heading.
  EXPECT_NEAR(engine::Heading({0, 5, -1}), 180, 1e-4);
  EXPECT_NEAR(engine::Heading({-1, 0, 0}), 270, 1e-4);
  struct Case {
    float a, b, t, lerp, delta;
  };
  // The short way round is taken and the result is not wrapped: 350 to 10 is +20, so halfway is
  // 360. An exact half turn counts as +180, and t = 2 is clamped to 1.
  for (const Case& c : {Case{350, 10, 0.5f, 360, 20}, Case{10, 350, 0.5f, 0, -20},
                        Case{0, 180, 0.5f, 90, 180}, Case{90, 100, 2.f, 100, 10}}) {
    EXPECT_NEAR(engine::LerpAngle(c.a, c.b, c.t), c.lerp, 1e-3) << c.a << "->" << c.b;
    EXPECT_NEAR(engine::DeltaAngle(c.a, c.b), c.delta, 1e-3);
  }
  EXPECT_NEAR(engine::MoveTowardsAngle(350, 10, 5), 355, 1e-3);
  // Only 20 degrees remain, so a step of 50 stops at 350 + 20 = 370, again unwrapped.
  EXPECT_NEAR(engine::MoveTowardsAngle(350, 10, 50), 370, 1e-3);
  EXPECT_NEAR(engine::MoveTowards(1, 5, 10), 5, 1e-6);
}

TEST(Math, ScalarHelpers) {
  EXPECT_EQ(engine::CeilToInt(1.01f), 2);
  EXPECT_EQ(engine::CeilToInt(-1.5f), -1);
  EXPECT_EQ(engine::FloorToInt(-1.5f), -2);
  // Ties go to the even neighbour: 2.5 goes down, 3.5 goes up.
  EXPECT_EQ(engine::RoundToInt(2.5f), 2);
  EXPECT_EQ(engine::RoundToInt(3.5f), 4);
  EXPECT_EQ(engine::Clamp(5, 0, 3), 3);
  EXPECT_FLOAT_EQ(engine::Clamp01(-2.f), 0.f);
  EXPECT_FLOAT_EQ(engine::Lerp(0.f, 10.f, 1.5f), 10.f);
  EXPECT_FLOAT_EQ(engine::InverseLerp(10.f, 20.f, 15.f), 0.5f);
  const auto half = engine::Slerp(engine::Euler(0, 0, 0), engine::Euler(0, 90, 0), 0.5f);
  ExpectNear(half * Vec3(0, 0, 1), glm::normalize(Vec3(1, 0, 1)));
}

TEST(Random, RangesAndRepeatability) {
  engine::Random r(7), same(7);
  bool sawMin = false, sawMaxFloat = false;
  for (int i = 0; i < 5000; ++i) {
    const int v = r.Range(3, 6);
    EXPECT_EQ(v, same.Range(3, 6));
    EXPECT_GE(v, 3);
    EXPECT_LT(v, 6) << "the top is exclusive";
    sawMin |= v == 3;
    const float f = r.Range(1.f, 2.f);
    // The twin must make the same draws in the same order, or its next integer would no longer
    // match.
    same.Range(1.f, 2.f);
    EXPECT_GE(f, 1.f);
    EXPECT_LE(f, 2.f);
    sawMaxFloat |= f > 1.999f;
    const float u = r.Value();
    same.Value();
    EXPECT_GE(u, 0.f);
    EXPECT_LE(u, 1.f);
  }
  EXPECT_TRUE(sawMin);
  EXPECT_TRUE(sawMaxFloat);
  EXPECT_EQ(r.Range(5, 5), 5) << "an empty range answers its bottom";
  EXPECT_EQ(r.Range(5, 2), 5);
}

TEST(Clock, VirtualTimeIsExactAndScaled) {
  engine::World w;
  w.time().SetTimeScale(0.5);
  // 60 steps of 1/60 at half scale make 1 s unscaled but 0.5 s of game time.
  for (int i = 0; i < 60; ++i) w.Step(1.0 / 60);
  EXPECT_EQ(w.time().frameCount(), 60);
  EXPECT_NEAR(w.time().unscaledTime(), 1.0, 1e-9);
  EXPECT_NEAR(w.time().time(), 0.5, 1e-9);
  EXPECT_NEAR(w.time().realtimeSinceStartup(), 1.0, 1e-9);
  EXPECT_NEAR(w.time().fixedTime(), 0.5, 1e-9);
  EXPECT_NEAR(w.time().deltaTime(), 0.5 / 60, 1e-12);
  EXPECT_NEAR(w.time().unscaledDeltaTime(), 1.0 / 60, 1e-12);
  // A long stall is clamped for game time but not for unscaled time.
  w.time().SetTimeScale(1);
  w.Step(2.0);
  EXPECT_NEAR(w.time().deltaTime(), 1.0 / 3.0, 1e-9);
  EXPECT_NEAR(w.time().unscaledDeltaTime(), 2.0, 1e-9);
}

TEST(Transform, ParentingKeepsOrResetsTheWorldPose) {
  engine::World w;
  auto* parent = w.CreateObject("p");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetRotation(engine::Euler(0, 90, 0));
  auto* child = w.CreateObject("c");
  child->transform().SetPosition({0, 0, 5});
  child->transform().SetParent(&parent->transform(), true);
  ExpectNear(child->transform().position(), {0, 0, 5});
  auto* other = w.CreateObject("o");
  other->transform().SetLocalPosition({0, 0, 5});
  other->transform().SetParent(&parent->transform(), false);
  // Here the local offset is kept: the parent's yaw turns (0, 0, 5) into (5, 0, 0), and its
  // position adds 10.
  ExpectNear(other->transform().position(), {15, 0, 0});
  ExpectNear(other->transform().forward(), {1, 0, 0});
  // Sibling order.
  EXPECT_EQ(child->transform().GetSiblingIndex(), 0);
  child->transform().SetAsLastSibling();
  EXPECT_EQ(parent->transform().GetChild(0), &other->transform());
  other->transform().SetSiblingIndex(1);
  EXPECT_EQ(other->transform().GetSiblingIndex(), 1);
  // A cycle is refused.
  parent->transform().SetParent(&child->transform());
  EXPECT_EQ(parent->transform().parent(), nullptr);
}
