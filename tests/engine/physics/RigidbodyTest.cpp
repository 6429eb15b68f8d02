/*
 * Checks how bodies move: landing and resting, forces and explosions, kinematic pushes, teleports,
 * and what a body does when it or its shape is added, removed or changed. A test builds its scene,
 * lets it run in steps of 0.02, and compares positions, velocities and logged contacts with values
 * worked out from the step length. Settings written as plain fields are given steps to take effect
 * before the outcome is read, while calls such as SetPosition and impulses can be read back at
 * once.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace physics_test {

using engine::ForceMode;

TEST_F(PhysicsTest, FallingCapsuleLandsAndReportsUpwardImpulseEveryStep) {
  Floor();
  engine::GameObject* capsule;
  {
    engine::World::ConstructionScope build(world);
    capsule = Object("Capsule", Vec3(0, 3, 0));
    auto* shape = capsule->AddComponent<engine::CapsuleCollider>();
    shape->center = Vec3(0, 1, 0);  // feet at the object's origin
    auto* rb = capsule->AddComponent<engine::Rigidbody>();
    rb->mass = 2;
    // Keeps the capsule from tipping over, without which the object's origin would not stay at
    // floor height.
    rb->SetFreezeRotation(true);
  }
  // Both logs are in place before the first step, so the landing itself is recorded.
  ContactLog* log = Log(capsule);
  ContactLog* floorLog = Log(world.Find("Floor"));

  // Three seconds. Falling 3 units takes about 0.8 s, or 40 steps, which leaves over 100 steps of
  // rest.
  Steps(150);

  // It rests with its feet on the floor top, upright.
  EXPECT_NEAR(capsule->transform().position().y, 0, 0.05);
  EXPECT_NEAR(glm::length(Body(capsule)->velocity()), 0, 0.05);
  EXPECT_EQ(log->Count("CollisionEnter Floor"), 1u);
  EXPECT_EQ(log->Count("CollisionExit Floor"), 0u);
  // Landing impulses differ from resting ones, so only the last 60 entries are compared below, and
  // there must be that many for the start index not to wrap below zero.
  ASSERT_GE(log->impulses.size(), 60u);
  // Resting: every step the floor pushes up by about m g dt, nothing sideways.
  for (size_t i = log->impulses.size() - 60; i < log->impulses.size(); ++i) {
    EXPECT_GT(log->impulses[i].y, 0) << "step " << i;
    // Mass 2 gives about 0.392 for each step.
    EXPECT_NEAR(log->impulses[i].y, 2 * 9.81 * 0.02, 0.05);
    EXPECT_NEAR(log->impulses[i].x, 0, 1e-3);
  }
  // The floor hears the same contact, pushed down, and the normals point towards the one called.
  ASSERT_FALSE(floorLog->impulses.empty());
  EXPECT_LT(floorLog->impulses.back().y, 0);
  ASSERT_FALSE(log->collisions.back().contacts.empty());
  EXPECT_GT(log->collisions.back().contacts[0].normal.y, 0.99);
  EXPECT_LT(floorLog->collisions.back().contacts[0].normal.y, -0.99);
  // A collision names the other side's body: none for the static floor, the capsule's for the
  // floor's own log.
  EXPECT_EQ(log->collisions.back().rigidbody, nullptr);
  EXPECT_EQ(floorLog->collisions.back().rigidbody, Body(capsule));
}

TEST_F(PhysicsTest, ExplosionPushesAwayAndLessWithDistance) {
  auto* near = Sphere("Near", Vec3(2, 0, 0), 0.5f, true, 0, false, false);
  auto* far = Sphere("Far", Vec3(0, 0, 4), 0.5f, true, 0, false, false);
  auto* outside = Sphere("Outside", Vec3(-9, 0, 0), 0.5f, true, 0, false, false);
  const Vec3 centre(0, 0, 0);
  // With a radius of 6 the blast does not reach Outside, whose nearest surface is 8.5 away.
  for (auto* o : {near, far, outside}) Body(o)->AddExplosionForce(500, centre, 6, 0, ForceMode::Force);
  // ForceMode::Force acts over a step, so there is no velocity to read until one has run.
  Steps(1);

  const Vec3 vNear = Body(near)->velocity(), vFar = Body(far)->velocity();
  // Away from the centre...
  EXPECT_GT(vNear.x, 0);
  EXPECT_NEAR(vNear.z, 0, 1e-4);
  EXPECT_GT(vFar.z, 0);
  // ...with the linear fall-off measured to the nearest surface: 1 - 1.5/6 and 1 - 3.5/6, over one step.
  EXPECT_NEAR(glm::length(vNear), 500 * (1 - 1.5 / 6) * 0.02, 1e-3);
  EXPECT_NEAR(glm::length(vFar), 500 * (1 - 3.5 / 6) * 0.02, 1e-3);
  EXPECT_GT(glm::length(vNear), glm::length(vFar));
  EXPECT_EQ(Body(outside)->velocity(), Vec3(0));
  Steps(10);
  EXPECT_GT(near->transform().position().x, 2);
  EXPECT_GT(far->transform().position().z, 4);
}

TEST_F(PhysicsTest, ExplosionWithZeroRadiusPushesAtFullForceAndUpwardsModifierLifts) {
  auto* a = Sphere("A", Vec3(30, 0, 0), 0.5f, true, 0, false, false);
  auto* b = Sphere("B", Vec3(3, 0, 0), 0.5f, true, 0, false, false);
  // A radius of 0 means no fall-off: at 30 units the ball still gets the full 10.
  Body(a)->AddExplosionForce(10, Vec3(0), 0, 0, ForceMode::Impulse);
  Body(b)->AddExplosionForce(10, Vec3(0), 6, 3, ForceMode::Impulse);
  // An impulse changes the velocity at once, so no step is needed before reading it.
  EXPECT_NEAR(glm::length(Body(a)->velocity()), 10, 1e-4);
  // Ball and centre are at the same height, so the upward part can come only from the modifier of
  // 3.
  EXPECT_GT(Body(b)->velocity().y, 0);
  EXPECT_GT(Body(b)->velocity().x, 0);
}

TEST_F(PhysicsTest, ForceModesScaleWithMassAsDocumented) {
  struct Case {
    ForceMode mode;
    float mass;
    float expected;  // speed after one step for a push of 10
  };
  // A mass of 2 separates the modes that divide by mass from those that do not: the speeds are
  // 0.1, 0.2, 5 and 10.
  const Case cases[] = {
      {ForceMode::Force, 2, 10.f / 2 * 0.02f},
      {ForceMode::Acceleration, 2, 10.f * 0.02f},
      {ForceMode::Impulse, 2, 10.f / 2},
      {ForceMode::VelocityChange, 2, 10.f},
  };
  for (const Case& c : cases) {
    // Each case has a World of its own, so no motion is left over from the case before.
    engine::World w;
    engine::WorldScope s(w);
    engine::GameObject* o;
    {
      engine::World::ConstructionScope build(w);
      o = w.CreateObject("Ball");
      o->AddComponent<engine::SphereCollider>();
      auto* rb = o->AddComponent<engine::Rigidbody>();
      rb->useGravity = false;
      rb->mass = c.mass;
    }
    Body(o)->AddForce(Vec3(10, 0, 0), c.mode);
    w.Step(0.02);
    EXPECT_NEAR(Body(o)->velocity().x, c.expected, 1e-4) << static_cast<int>(c.mode);
  }
}

TEST_F(PhysicsTest, VelocityWithoutGravityMovesExactlyAndKinematicIgnoresForces) {
  auto* ball = Sphere("Ball", Vec3(0, 5, 0), 0.5f, true, 0, false, false);
  Body(ball)->SetVelocity(Vec3(3, 0, 0));
  Steps(50);  // one second
  // Speed 3 over 50 steps of 0.02.
  EXPECT_NEAR(ball->transform().position().x, 3, 1e-3);
  EXPECT_NEAR(ball->transform().position().y, 5, 1e-6);

  Body(ball)->isKinematic = true;
  // Lets the kinematic flag take effect before the push.
  Steps(1);
  Body(ball)->AddForce(Vec3(0, 100, 0), ForceMode::VelocityChange);
  const Vec3 before = ball->transform().position();
  Steps(5);
  // On a dynamic body the push would add 100 * 0.02 = 2 units of height per step. The comparison
  // is exact, so the earlier speed of 3 along x must not carry the body on either.
  EXPECT_EQ(ball->transform().position(), before);
}

TEST_F(PhysicsTest, KinematicBodyMovedWithMovePositionPushesDynamicBody) {
  Floor();
  engine::GameObject* pusher;
  {
    engine::World::ConstructionScope build(world);
    pusher = Object("Pusher", Vec3(-3, 1, 0));
    pusher->AddComponent<engine::BoxCollider>()->size = Vec3(1, 2, 2);
    pusher->AddComponent<engine::Rigidbody>()->isKinematic = true;
  }
  auto* ball = Sphere("Ball", Vec3(0, 0.5f, 0), 0.5f, true);
  Steps(10);
  for (int i = 0; i < 100; ++i) {
    // The target is worked out from the current position, so each move needs its own step; 100
    // moves of 0.05 lead from -3 to 2.
    Body(pusher)->MovePosition(pusher->transform().position() + Vec3(0.05f, 0, 0));
    Steps(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 2, 1e-3);  // exactly where it was told to go
  // The pusher's front face ends at 2 + 0.5 = 2.5, and the ball is in front of it.
  EXPECT_GT(ball->transform().position().x, 2.4);          // shoved ahead of it
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBody) {
  auto* ball = Sphere("Ball", Vec3(0, 0, 0), 0.5f, true, 0, false, false);
  Body(ball)->SetVelocity(Vec3(1, 0, 0));
  Steps(1);
  ball->transform().SetPosition(Vec3(10, 0, 0));
  Steps(1);
  // The step moves the body on from the new place: 10 + 1 * 0.02.
  EXPECT_NEAR(ball->transform().position().x, 10.02, 1e-4);  // velocity kept
  // Unlike a change made through the transform, this reaches both the object and the physics
  // without a step.
  Body(ball)->SetPosition(Vec3(-5, 0, 0));
  EXPECT_EQ(ball->transform().position(), Vec3(-5, 0, 0));
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(Vec3(-5, 5, 0), Vec3(0, -1, 0), hit));  // queries see it at once
  EXPECT_EQ(hit.gameObject(), ball);
}

TEST_F(PhysicsTest, FrozenRotationKeepsABoxUprightOnASlope) {
  engine::GameObject* slope;
  {
    engine::World::ConstructionScope build(world);
    slope = Object("Slope", Vec3(0, 0, 0));
    slope->transform().SetRotation(engine::Euler(0, 0, 30));
    slope->AddComponent<engine::BoxCollider>()->size = Vec3(20, 1, 20);
  }
  // Both boxes drop from the same height and differ in the freeze flag and in where they land
  // along the slope.
  auto makeBox = [&](const char* name, float x, bool freeze) {
    engine::World::ConstructionScope build(world);
    auto* o = Object(name, Vec3(x, 3, 0));
    o->AddComponent<engine::BoxCollider>();
    o->AddComponent<engine::Rigidbody>()->SetFreezeRotation(freeze);
    return o;
  };
  auto* frozen = makeBox("Frozen", -2, true);
  auto* free = makeBox("Free", 2, false);
  Steps(60);
  EXPECT_NEAR(engine::Angle(frozen->transform().rotation(), engine::Quat(1, 0, 0, 0)), 0, 0.01);
  // The free box shows that the slope really tips a box over, without which the frozen one would
  // prove little. Angles are in degrees.
  EXPECT_GT(engine::Angle(free->transform().rotation(), engine::Quat(1, 0, 0, 0)), 5);
}

TEST_F(PhysicsTest, BodyAddedAfterItsColliderAndRemovedAgainBehaves) {
  Floor();
  engine::GameObject* ball = Sphere("Ball", Vec3(0, 3, 0), 0.5f, false);
  Steps(10);
  EXPECT_EQ(ball->transform().position().y, 3);  // static without a body
  // The collider already exists and is static; adding the body makes it dynamic.
  auto* rb = ball->AddComponent<engine::Rigidbody>();
  Steps(10);
  EXPECT_LT(ball->transform().position().y, 3);  // falls once it has one
  world.Destroy(rb);
  // One step passes before the height is noted, and from then on the ball must hang exactly still
  // in mid-air.
  Steps(1);
  const float y = ball->transform().position().y;
  Steps(10);
  EXPECT_EQ(ball->transform().position().y, y);
  EXPECT_EQ(physics().bodyCount(), 0u);
  // The floor's and the ball's: removing the body leaves its collider in the physics as a static
  // one.
  EXPECT_EQ(physics().colliderCount(), 2u);
}

TEST_F(PhysicsTest, DisabledBodyKeepsItsVelocityForWhenItReturns) {
  auto* ball = Sphere("Ball", Vec3(0, 0, 0), 0.5f, true, 0, false, false);
  Body(ball)->SetVelocity(Vec3(0, 0, 2));
  Steps(1);
  ball->SetActive(false);
  // Switching the object off takes the body out at once, yet its velocity can still be read.
  EXPECT_EQ(physics().bodyCount(), 0u);
  EXPECT_EQ(Body(ball)->velocity(), Vec3(0, 0, 2));
  Steps(5);
  ball->SetActive(true);
  Steps(1);
  // Two active steps at speed 2 make 2 * 2 * 0.02 = 0.08; the five steps spent inactive add
  // nothing.
  EXPECT_NEAR(ball->transform().position().z, 0.08, 1e-5);
}

TEST_F(PhysicsTest, SameSceneTwiceGivesIdenticalResults) {
  // Builds and runs the whole scene in a World of its own, so the two runs share no state.
  auto run = [](std::vector<Vec3>& out) {
    engine::World w;
    engine::WorldScope s(w);
    {
      engine::World::ConstructionScope build(w);
      auto* floor = w.CreateObject("Floor");
      floor->transform().SetPosition(Vec3(0, -0.5f, 0));
      floor->AddComponent<engine::BoxCollider>()->size = Vec3(20, 1, 20);
      for (int i = 0; i < 12; ++i) {
        auto* o = w.CreateObject("Box");
        // Sideways offsets and growing tilts make the boxes tumble against each other, so a
        // difference in the order of contacts would show in where they end up.
        o->transform().SetPosition(
            Vec3(0.3f * static_cast<float>(i % 3), 1.f + 1.1f * static_cast<float>(i), 0.2f));
        o->transform().SetRotation(engine::Euler(10.f * static_cast<float>(i), 5, 0));
        o->AddComponent<engine::BoxCollider>();
        o->AddComponent<engine::Rigidbody>();
      }
    }
    w.Advance(3.0, 0.02);
    for (auto* r : w.roots()) out.push_back(r->transform().position());
  };
  std::vector<Vec3> first, second;
  run(first);
  run(second);
  // One floor and twelve boxes. Without this check two empty lists would also compare equal.
  ASSERT_EQ(first.size(), 13u);
  // Exact equality with no tolerance: the runs must agree to the last bit of difference a
  // comparison can see.
  EXPECT_EQ(first, second);
}

TEST_F(PhysicsTest, InstantiateClonesColliderAndBodyFields) {
  engine::GameObject* original;
  {
    engine::World::ConstructionScope build(world);
    original = Object("Template", Vec3(0, 0, 0));
    auto* capsule = original->AddComponent<engine::CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.5f;
    capsule->direction = engine::CapsuleDirection::Z;
    capsule->isTrigger = true;
    auto* rb = original->AddComponent<engine::Rigidbody>();
    // A body has mass 1 and gravity on by default, so a clone that lost these fields would be
    // noticed.
    rb->mass = 7;
    rb->useGravity = false;
    rb->freezeRotationY = true;
  }
  engine::GameObject* clone = world.Instantiate(*original, Vec3(5, 0, 0), engine::Quat(1, 0, 0, 0));
  auto* capsule = clone->GetComponent<engine::CapsuleCollider>();
  auto* rb = clone->GetComponent<engine::Rigidbody>();
  // Stops the test here if either component is absent, before the pointers are used.
  ASSERT_TRUE(capsule && rb);
  EXPECT_FLOAT_EQ(capsule->radius, 0.3f);
  EXPECT_FLOAT_EQ(capsule->height, 1.5f);
  EXPECT_EQ(capsule->direction, engine::CapsuleDirection::Z);
  EXPECT_TRUE(capsule->isTrigger);
  EXPECT_FLOAT_EQ(rb->mass, 7);
  EXPECT_FALSE(rb->useGravity);
  EXPECT_TRUE(rb->freezeRotationY);
  // The clone's collider must be known to the physics, beyond having the right field values.
  EXPECT_TRUE(capsule->registered());
}

}  // namespace physics_test

namespace physics_test {

// The body's pose is its shape's pose less the shape's centre (scaled): when the centre, the scale
// or the collider that is the shape changes, the object must settle where the new shape rests.
TEST_F(PhysicsTest, BodyPoseFollowsItsShapesCentreScaleAndReplacement) {
  struct Case {
    const char* what;
    void (*change)(engine::GameObject*);
    float restingY;  // of the object, the floor top being y = 0
  };
  // The object rests at radius minus centre height, both scaled. Doubling the scale gives 1 - 2 =
  // -1; with the first sphere off, the second gives 0.25 - 0.5 = -0.25.
  const Case cases[] = {
      {"centre raised",
       [](engine::GameObject* o) { o->GetComponent<engine::SphereCollider>()->center.y = 2; }, 0.5f - 2.f},
      {"scaled twice", [](engine::GameObject* o) { o->transform().SetLocalScale(Vec3(2)); }, 1.f - 2.f},
      {"shape disabled, the next collider takes over",
       [](engine::GameObject* o) { o->GetComponent<engine::SphereCollider>()->SetEnabled(false); },
       0.25f - 0.5f},
      {"nothing", [](engine::GameObject*) {}, 0.5f - 1.f},
  };
  Floor();
  std::vector<engine::GameObject*> balls;
  float x = -15;
  for (const Case& c : cases) {
    engine::World::ConstructionScope build(world);
    auto* o = Object(c.what, Vec3(x, 0, 0));
    // Six units apart, so the balls never touch and all stay above the floor.
    x += 6;
    auto* shape = o->AddComponent<engine::SphereCollider>();
    shape->center = Vec3(0, 1, 0);
    auto* second = o->AddComponent<engine::SphereCollider>();  // moves with the body, not its shape
    // At the first rest this sphere's bottom is at -0.5 + 0.5 - 0.25 = -0.25, below the floor top.
    // The height reached therefore shows that it does not hold the object up while the first
    // sphere is enabled.
    second->radius = 0.25f;
    second->center = Vec3(0, 0.5f, 0);
    o->AddComponent<engine::Rigidbody>()->SetFreezeRotation(true);
    balls.push_back(o);
  }
  Steps(60);
  // All cases must start from the same rest height, 0.5 - 1, or the changes below would prove
  // nothing.
  for (auto* o : balls) ASSERT_NEAR(o->transform().position().y, -0.5f, 0.05) << o->name();
  for (size_t i = 0; i < balls.size(); ++i) cases[i].change(balls[i]);
  Steps(100);
  for (size_t i = 0; i < balls.size(); ++i) {
    // The object may have to go either way: it sinks when the centre is raised, and is lifted from
    // -0.5 to -0.25 when the smaller sphere takes over.
    EXPECT_NEAR(balls[i]->transform().position().y, cases[i].restingY, 0.05) << cases[i].what;
    EXPECT_NEAR(Body(balls[i])->velocity().y, 0, 0.05) << cases[i].what;
  }
}

// New contacts after a body's settings change, whether the change re-enters it into the world or
// not: each ball is moved over a pad it has never touched and must land on it.
TEST_F(PhysicsTest, BodyMeetsNewCollidersAfterItsSettingsChange) {
  struct Case {
    const char* what;
    void (*change)(engine::Rigidbody*);
  };
  // The gravity and kinematic cases do just the first half of their change here; the loop after
  // the next steps sets both flags back for each ball.
  const Case cases[] = {
      {"drag", [](engine::Rigidbody* rb) { rb->drag = 0.5f; }},
      {"gravity off and on", [](engine::Rigidbody* rb) { rb->useGravity = false; }},
      {"mass", [](engine::Rigidbody* rb) { rb->mass = 3; }},
      {"rotation frozen", [](engine::Rigidbody* rb) { rb->SetFreezeRotation(true); }},
      {"kinematic and back", [](engine::Rigidbody* rb) { rb->isKinematic = true; }},
  };
  Floor();
  std::vector<engine::GameObject*> balls, pads;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const float x = -15.f + 6.f * static_cast<float>(i);
    balls.push_back(Sphere(cases[i].what, Vec3(x, 0.5f, 0), 0.5f, true));
    // At z = 30 the pad is beyond the floor, which ends at 20, so the pad is all there is to land
    // on. Its top is at y = 0, as the floor's is.
    pads.push_back(StaticBox(std::string("Pad ") + cases[i].what, Vec3(x, -0.5f, 30), Vec3(2, 1, 2)));
  }
  Steps(10);
  for (size_t i = 0; i < balls.size(); ++i) cases[i].change(Body(balls[i]));
  // The changed settings must run for a while before they are set back, or the physics would not
  // see them change.
  Steps(2);
  for (auto* ball : balls) {
    Body(ball)->useGravity = true;
    Body(ball)->isKinematic = false;
  }
  Steps(2);
  for (auto* ball : balls) {
    // Attached only now, so the log starts with the move to the pad.
    Log(ball);
    // Raised by 0.2 so that the ball starts clear of the pad and has to fall onto it.
    Body(ball)->SetPosition(ball->transform().position() + Vec3(0, 0.2f, 30));
  }
  Steps(50);
  for (size_t i = 0; i < balls.size(); ++i) {
    EXPECT_NEAR(balls[i]->transform().position().y, 0.5f, 0.05) << cases[i].what;
    // A single enter also means that the contact, once made, is not dropped and made again.
    EXPECT_EQ(Log(balls[i])->Count("CollisionEnter " + pads[i]->name()), 1u) << cases[i].what;
  }
}

}  // namespace physics_test
