// The physics rereads a pose only when its transform or an ancestor's has been written since it last
// looked, and calls contact hooks only on classes that override them: what that must never miss.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace physics_test {

namespace {

// Only the exit of a collision, seen through a class in between.
class ExitOnlyBase : public engine::Component {
 public:
  int exits = 0;
  void OnCollisionExit(const engine::Collision&) override { ++exits; }
};
class ExitOnly : public ExitOnlyBase {};

class StayOnly : public engine::Component {
 public:
  int stays = 0;
  void OnTriggerStay(engine::Collider&) override { ++stays; }
};

}  // namespace

TEST_F(PhysicsTest, StaticCollidersFollowEveryChangeUpTheirHierarchy) {
  struct Case {
    std::string name;
    std::function<void(engine::GameObject& rack, engine::GameObject& crate, engine::GameObject& other)>
        change;
  };
  const std::vector<Case> cases = {
      {"own local position",
       [](auto&, auto& crate, auto&) { crate.transform().SetLocalPosition(Vec3(2, 0, 5)); }},
      {"parent moved", [](auto& rack, auto&, auto&) { rack.transform().SetPosition(Vec3(3, 0, 0)); }},
      {"parent turned", [](auto& rack, auto&, auto&) { rack.transform().SetEulerAngles(Vec3(0, 90, 0)); }},
      {"parent scaled", [](auto& rack, auto&, auto&) { rack.transform().SetLocalScale(Vec3(2)); }},
      {"grandparent moved",
       [](auto& rack, auto&, auto&) { rack.transform().parent()->SetPosition(Vec3(0, 0, -6)); }},
      {"moved under another parent",
       [](auto&, auto& crate, auto& other) { crate.transform().SetParent(&other.transform(), false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World w;
    engine::WorldScope scope(w);
    auto& physics = w.Service<engine::PhysicsWorld>();
    auto* base = w.CreateObject("Base");
    auto* rack = w.CreateObject("Rack", base);
    auto* other = w.CreateObject("Other");
    other->transform().SetPosition(Vec3(-4, 0, 0));
    engine::GameObject* crate;
    {
      engine::World::ConstructionScope build(w);
      crate = w.CreateObject("Crate", rack);
      crate->transform().SetLocalPosition(Vec3(0, 0, 5));
      crate->AddComponent<engine::BoxCollider>()->size = Vec3(1);
    }
    // Straight down onto the crate's top at its transform's pose, as the physics should see it.
    auto topDistance = [&](const Vec3& at) {
      RaycastHit hit;
      if (!physics.Raycast(at + Vec3(0, 5, 0), Vec3(0, -1, 0), hit) || hit.gameObject() != crate) return -1.f;
      return hit.distance;
    };
    for (int i = 0; i < 3; ++i) w.Step(0.02);
    const Vec3 before = crate->transform().position();
    EXPECT_NEAR(topDistance(before), 4.5f, 1e-3f);
    c.change(*rack, *crate, *other);
    const Vec3 after = crate->transform().position();
    const float halfHeight = 0.5f * crate->transform().lossyScale().y;
    ASSERT_GT(glm::length(after - before), 1.f);
    w.Step(0.02);
    EXPECT_NEAR(topDistance(after), 5 - halfHeight, 1e-3f);
    EXPECT_EQ(topDistance(before), -1.f);
    // And it stays there while nothing else changes.
    for (int i = 0; i < 3; ++i) w.Step(0.02);
    EXPECT_NEAR(topDistance(after), 5 - halfHeight, 1e-3f);
  }
}

TEST_F(PhysicsTest, BodyUnderAMovedParentIsTeleportedWithItsVelocity) {
  auto* carrier = world.CreateObject("Carrier");
  engine::GameObject* ball;
  {
    engine::World::ConstructionScope build(world);
    ball = world.CreateObject("Ball", carrier);
    ball->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    ball->AddComponent<engine::Rigidbody>()->useGravity = false;
  }
  Body(ball)->SetVelocity(Vec3(1, 0, 0));
  Steps(5);
  EXPECT_NEAR(ball->transform().position().x, 0.1, 1e-4);
  carrier->transform().SetPosition(Vec3(0, 0, 10));
  Steps(1);
  EXPECT_NEAR(ball->transform().position().z, 10, 1e-4);
  EXPECT_NEAR(ball->transform().position().x, 0.12, 1e-4);
  EXPECT_NEAR(Body(ball)->velocity().x, 1, 1e-4);
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(Vec3(0.12f, 5, 10), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.gameObject(), ball);
}

TEST_F(PhysicsTest, ListenersAddedMidContactHearTheNextStep) {
  Floor();
  auto* ball = Sphere("Ball", Vec3(0, 0.49f, 0), 0.5f, true);
  auto* zone = StaticBox("Zone", Vec3(0, 0.5f, 0), Vec3(3, 1, 3), 0, true);
  Steps(5);  // touching the floor and inside the zone, with nobody listening
  ContactLog* ballLog = Log(ball);
  auto* zoneStays = zone->AddComponent<StayOnly>();
  Steps(1);
  EXPECT_EQ(ballLog->Count("CollisionStay Floor"), 1u);
  EXPECT_EQ(ballLog->Count("TriggerStay Zone"), 1u);
  EXPECT_EQ(zoneStays->stays, 1);
}

TEST_F(PhysicsTest, OnlyOverriddenContactHooksAreCalledAndEveryOneOfThem) {
  auto* floor = Floor();
  auto* ball = Sphere("Ball", Vec3(0, 0.49f, 0), 0.5f, true);
  auto* exits = ball->AddComponent<ExitOnly>();
  // A component whose class the engine was not told about counts as listening to everything.
  auto* unknown = static_cast<ContactLog*>(floor->AddComponentInstance(std::make_unique<ContactLog>()));
  auto* removed = floor->AddComponent<ContactLog>();
  Steps(3);
  EXPECT_EQ(unknown->Count("CollisionEnter Ball"), 1u);
  EXPECT_EQ(removed->Count("CollisionEnter Ball"), 1u);
  const size_t stays = unknown->Count("CollisionStay Ball");
  world.Destroy(removed);  // the other listener of the floor keeps hearing
  Steps(1);
  EXPECT_EQ(unknown->Count("CollisionStay Ball"), stays + 1);
  ball->transform().SetPosition(Vec3(0, 5, 0));
  Steps(1);
  EXPECT_EQ(unknown->Count("CollisionExit Ball"), 1u);
  EXPECT_EQ(exits->exits, 1);
}

// Static colliders sleep in Bullet, which then leaves their bounds as they were: one that stood still
// long enough to be filed with the fixed objects and is then moved by code must be met where it now
// is, by bodies, triggers and queries alike, and no longer where it was.
TEST_F(PhysicsTest, StaticColliderMovedAfterStandingStillIsMetOnlyWhereItNowIs) {
  struct Case {
    std::string name;
    std::function<void(engine::GameObject& slab)> move;
  };
  const std::vector<Case> cases = {
      {"moved itself", [](auto& slab) { slab.transform().SetPosition(Vec3(10, 0, 0)); }},
      {"moved with its parent", [](auto& slab) { slab.transform().parent()->SetPosition(Vec3(10, 0, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World w;
    engine::WorldScope scope(w);
    auto& physics = w.Service<engine::PhysicsWorld>();
    auto* base = w.CreateObject("Base");
    engine::GameObject* slab;
    engine::GameObject* ball;
    engine::GameObject* sensor;
    {
      engine::World::ConstructionScope build(w);
      slab = w.CreateObject("Slab", base);
      slab->AddComponent<engine::BoxCollider>()->size = Vec3(4, 1, 4);  // top at y = 0.5
      // A ball held above where the slab will go, and a kinematic sensor dipped into its top.
      ball = w.CreateObject("Ball");
      ball->transform().SetPosition(Vec3(10, 3, 0));
      ball->AddComponent<engine::SphereCollider>()->radius = 0.5f;
      ball->AddComponent<engine::Rigidbody>()->isKinematic = true;
      ball->AddComponent<ContactLog>();
      sensor = w.CreateObject("Sensor");
      sensor->transform().SetPosition(Vec3(0, 0.5f, 0));
      auto* s = sensor->AddComponent<engine::SphereCollider>();
      s->radius = 0.3f;
      s->isTrigger = true;
      sensor->AddComponent<engine::Rigidbody>()->isKinematic = true;
      sensor->AddComponent<ContactLog>();
    }
    for (int i = 0; i < 30; ++i) w.Step(0.02);
    ContactLog* sensed = Log(sensor);
    ASSERT_EQ(sensed->Folded(), (std::vector<std::string>{"TriggerEnter Slab", "TriggerStay Slab"}));
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast(Vec3(-1.5f, 5, -1.5f), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.gameObject(), slab);

    c.move(*slab);
    Body(ball)->isKinematic = false;
    for (int i = 0; i < 100; ++i) w.Step(0.02);
    // The ball fell onto the slab at its new place and rests on its top.
    EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.02f);
    EXPECT_EQ(Log(ball)->Count("CollisionEnter Slab"), 1u);
    ASSERT_TRUE(physics.Raycast(Vec3(11.5f, 5, 1.5f), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.gameObject(), slab);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // Nothing is left where it stood: rays pass and the sensor heard it leave, once.
    EXPECT_FALSE(physics.Raycast(Vec3(-1.5f, 5, -1.5f), Vec3(0, -1, 0), hit));
    EXPECT_EQ(sensed->Folded(),
              (std::vector<std::string>{"TriggerEnter Slab", "TriggerStay Slab", "TriggerExit Slab"}));
    // Moved back under the sensor, it is sensed at the next step.
    slab->transform().SetPosition(Vec3(0, 0, 0));
    w.Step(0.02);
    EXPECT_EQ(sensed->Count("TriggerEnter Slab"), 2u);
  }
}

}  // namespace physics_test
