/*
 * Checks rays, sphere sweeps and sphere overlaps against small scenes, along with their distance
 * limits, layer masks and trigger switches. Most tests query straight after building, with no step
 * between, because a collider can be found as soon as its construction is done. A later change of
 * transform is different: the physics keeps the old place until it is synced. Expected distances
 * follow from centres and half sizes, so moving an object means working them out again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsFixture.h"

namespace physics_test {

using engine::QueryTriggers;

TEST_F(PhysicsTest, RaycastReportsObjectColliderPointNormalAndDistance) {
  Floor();
  engine::GameObject* crate = StaticBox("Crate", Vec3(2, 1, 0), Vec3(2, 2, 2), 3);
  engine::GameObject* ball = Sphere("Ball", Vec3(-2, 3, 0), 1, true, 5, false, false);

  RaycastHit hit;
  // The crate's centre is at y = 1 and its half height is 1, so its top is at 2, which is 8 below
  // the start.
  ASSERT_TRUE(physics().Raycast(Vec3(2.5f, 10, 0.5f), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.gameObject(), crate);
  EXPECT_EQ(hit.collider, crate->GetComponent<engine::BoxCollider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_NEAR(hit.point.x, 2.5, 1e-4);
  EXPECT_NEAR(hit.point.y, 2, 1e-4);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4);
  EXPECT_NEAR(hit.distance, 8, 1e-3);

  // Sideways into the sphere: the normal faces the ray, the body is reported.
  ASSERT_TRUE(physics().Raycast(Vec3(-10, 3, 0), Vec3(2, 0, 0), hit));  // direction need not be unit
  // Distance is in world units and not in multiples of the direction's length: from x = -10 to the
  // surface at -3 is 7, though the direction is 2 long.
  EXPECT_EQ(hit.gameObject(), ball);
  EXPECT_EQ(hit.rigidbody, Body(ball));
  EXPECT_NEAR(hit.point.x, -3, 1e-3);
  EXPECT_NEAR(hit.normal.x, -1, 1e-3);
  EXPECT_NEAR(hit.distance, 7, 1e-3);
  EXPECT_EQ(hit.transform(), &ball->transform());
}

TEST_F(PhysicsTest, RaycastMissesBeyondMaxDistanceOutsideTheMaskAndWithZeroDirection) {
  StaticBox("Crate", Vec3(0, 0, 5), Vec3(2, 2, 2), 3);
  StaticBox("Back", Vec3(0, 0, 9), Vec3(2, 2, 2), 6);
  RaycastHit hit;
  // The crate's near face is at z = 5 - 1 = 4, so 3.9 stops short of it and 4.1 reaches it.
  EXPECT_FALSE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit, 3.9f));
  EXPECT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit, 4.1f));
  // The mask clears bit 3, the crate's layer, and the ray goes on to the box behind it.
  ASSERT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, ~(1 << 3)));
  EXPECT_EQ(hit.gameObject()->name(), "Back");
  // Neither box is in layer 2.
  EXPECT_FALSE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, 1 << 2));
  // A zero direction or a zero length gives no hit instead of an error.
  EXPECT_FALSE(physics().Raycast(Vec3(0), Vec3(0), hit));
  EXPECT_FALSE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit, 0));
}

TEST_F(PhysicsTest, RaycastTriggersFollowTheSwitch) {
  StaticBox("Zone", Vec3(0, 0, 3), Vec3(2, 2, 2), 0, true);
  StaticBox("Wall", Vec3(0, 0, 8), Vec3(2, 2, 2));
  RaycastHit hit;
  // With no trigger argument the query follows queriesHitTriggers, which starts out true.
  ASSERT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.gameObject()->name(), "Zone");
  ASSERT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, engine::ALL_LAYERS, QueryTriggers::Ignore));
  EXPECT_EQ(hit.gameObject()->name(), "Wall");
  // Changes the default alone; the explicit Collide below still finds the zone.
  physics().queriesHitTriggers = false;
  ASSERT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.gameObject()->name(), "Wall");
  ASSERT_TRUE(
      physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, engine::ALL_LAYERS, QueryTriggers::Collide));
  EXPECT_EQ(hit.gameObject()->name(), "Zone");
}

TEST_F(PhysicsTest, RaycastAllListsEveryColliderNearestFirst) {
  // Built out of order, so the expected order has to come from distance and not from creation.
  StaticBox("C", Vec3(0, 0, 9), Vec3(1, 1, 1));
  StaticBox("A", Vec3(0, 0, 3), Vec3(1, 1, 1));
  StaticBox("B", Vec3(0, 0, 6), Vec3(1, 1, 1));
  auto hits = physics().RaycastAll(Vec3(0), Vec3(0, 0, 1), 20);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject()->name(), "A");
  EXPECT_EQ(hits[1].gameObject()->name(), "B");
  EXPECT_EQ(hits[2].gameObject()->name(), "C");
  // The near face of B, at 6 - 0.5.
  EXPECT_NEAR(hits[1].distance, 5.5, 1e-3);
}

TEST_F(PhysicsTest, SphereCastAllOrdersHitsByDistance) {
  // Off the sweep's centre line by 0.8: a ray would miss them, a sphere of radius 0.5 does not.
  Sphere("Far", Vec3(0.8f, 0, 12), 0.5f, false);
  Sphere("Near", Vec3(-0.8f, 0, 4), 0.5f, false);
  Sphere("Middle", Vec3(0, 0.8f, 8), 0.5f, false);
  Sphere("Aside", Vec3(3, 0, 6), 0.5f, false);
  Sphere("Masked", Vec3(0, 0, 10), 0.5f, false, 7);
  Sphere("Behind", Vec3(0, 0, -4), 0.5f, false);

  // Three spheres stay out, each for its own reason: Aside is 3 off the line where the two radii
  // reach 1, Masked lies in layer 7, and Behind is on the wrong side of the start.
  auto hits = physics().SphereCastAll(Vec3(0), 0.5f, Vec3(0, 0, 1), 20, ~(1 << 7));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject()->name(), "Near");
  EXPECT_EQ(hits[1].gameObject()->name(), "Middle");
  EXPECT_EQ(hits[2].gameObject()->name(), "Far");
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
  // Two spheres of radius 0.5 whose centres are 0.8 apart sideways touch after 4 - 0.6 along z.
  EXPECT_NEAR(hits[0].distance, 4 - 0.6, 0.02);
  EXPECT_NEAR(glm::length(hits[0].point - Vec3(-0.8f, 0, 4)), 0.5, 0.02);  // on the surface hit
  // The normal points back against the sweep.
  EXPECT_LT(hits[0].normal.z, 0);

  RaycastHit first;
  // No mask here, so the sphere in layer 7 counts too, but it is farther away than Near.
  ASSERT_TRUE(physics().SphereCast(Vec3(0), 0.5f, Vec3(0, 0, 1), first, 20));
  EXPECT_EQ(first.gameObject()->name(), "Near");
  // Near is first touched at 3.4, beyond this length of 3.
  EXPECT_TRUE(physics().SphereCastAll(Vec3(0), 0.5f, Vec3(0, 0, 1), 3).empty());
}

TEST_F(PhysicsTest, SphereCastStartingInsideAColliderReportsItAtZero) {
  StaticBox("Around", Vec3(0), Vec3(2, 2, 2));
  StaticBox("Ahead", Vec3(0, 0, 6), Vec3(2, 2, 2));
  auto hits = physics().SphereCastAll(Vec3(0), 0.25f, Vec3(0, 0, 1), 20);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject()->name(), "Around");
  // A collider that overlaps the start has no point of entry, so the distance is exactly 0 and the
  // normal is the sweep direction reversed.
  EXPECT_EQ(hits[0].distance, 0);
  EXPECT_EQ(hits[0].normal, Vec3(0, 0, -1));
  EXPECT_EQ(hits[1].gameObject()->name(), "Ahead");
  // The near face is at z = 5, and the sphere's front is 0.25 ahead of its centre.
  EXPECT_NEAR(hits[1].distance, 4.75, 0.02);
}

TEST_F(PhysicsTest, OverlapSphereFindsWhatTouchesWithinTheMask) {
  auto* a = Sphere("A", Vec3(1, 0, 0), 0.5f, true, 8, false, false);
  auto* b = StaticBox("B", Vec3(0, 0, 2.2f), Vec3(1, 1, 1), 9);  // face at 1.7
  Sphere("C", Vec3(0, 0, -1.95f), 0.5f, false, 8);               // surface at 1.45
  Sphere("Far", Vec3(4, 0, 0), 0.5f, false, 8);
  StaticBox("Zone", Vec3(0), Vec3(1, 1, 1), 8, true);

  auto names = [](const std::vector<engine::Collider*>& found) {
    std::vector<std::string> out;
    for (auto* c : found) out.push_back(c->gameObject().name());
    return out;
  };
  using Names = std::vector<std::string>;
  // The lists are compared in order, which here is also the order of creation. A radius of 1.5
  // takes in C at 1.45 but not B at 1.7.
  EXPECT_EQ(names(physics().OverlapSphere(Vec3(0), 1.5f)), (Names{"A", "C", "Zone"}));
  EXPECT_EQ(names(physics().OverlapSphere(Vec3(0), 1.8f)), (Names{"A", "B", "C", "Zone"}));
  EXPECT_EQ(names(physics().OverlapSphere(Vec3(0), 1.8f, 1 << 9)), (Names{"B"}));
  EXPECT_EQ(names(physics().OverlapSphere(Vec3(0), 1.8f, 1 << 8, QueryTriggers::Ignore)), (Names{"A", "C"}));
  EXPECT_TRUE(physics().OverlapSphere(Vec3(0, 10, 0), 1).empty());
  // A disabled collider is out of every query.
  a->GetComponent<engine::SphereCollider>()->SetEnabled(false);
  // The change counts at once, with no step between.
  EXPECT_EQ(names(physics().OverlapSphere(Vec3(0), 1.8f, 1 << 8, QueryTriggers::Ignore)), (Names{"C"}));
  (void)b;
}

TEST_F(PhysicsTest, MeshColliderIsSolidForRaysAndBodies) {
  engine::GameObject* ground;
  {
    engine::World::ConstructionScope build(world);
    ground = Object("Ground", Vec3(0, 0, 0));
    ground->transform().SetLocalScale(Vec3(2, 1, 2));  // a 20 x 20 plane
    ground->AddComponent<engine::MeshCollider>()->mesh = engine::ColliderMesh::Plane;
  }
  RaycastHit hit;
  // The scaled plane ends at 10, so x = 9 hits it and x = 11 below misses.
  ASSERT_TRUE(physics().Raycast(Vec3(9, 5, 9), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.gameObject(), ground);
  EXPECT_NEAR(hit.distance, 5, 1e-4);
  EXPECT_FALSE(physics().Raycast(Vec3(11, 5, 9), Vec3(0, -1, 0), hit));
  auto* ball = Sphere("Ball", Vec3(0, 2, 0), 0.5f, true);
  Steps(100);
  EXPECT_NEAR(ball->transform().position().y, 0.5, 0.05);
}

TEST_F(PhysicsTest, QueriesSeeMovedStaticCollidersAfterTheStepOrASync) {
  auto* crate = StaticBox("Crate", Vec3(0, 0, 5), Vec3(1, 1, 1));
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));  // registered where it stood
  EXPECT_NEAR(hit.distance, 4.5, 1e-3);
  crate->transform().SetPosition(Vec3(0, 0, 8));
  ASSERT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
  EXPECT_NEAR(hit.distance, 4.5, 1e-3);  // still where the last step saw it
  // Hands moved transforms to the physics without advancing time; the near face is then at 8 -
  // 0.5.
  physics().SyncTransforms();
  ASSERT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
  EXPECT_NEAR(hit.distance, 7.5, 1e-3);
}

}  // namespace physics_test
