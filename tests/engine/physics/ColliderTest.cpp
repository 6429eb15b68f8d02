#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace physics_test {

void ExpectVec(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(PhysicsTest, BoundsFollowPoseScaleAndCentre) {
  engine::GameObject* o = Object("Thing", Vec3(1, 2, 3));
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->size = Vec3(2, 4, 6);
  box->center = Vec3(0, 1, 0);
  o->transform().SetLocalScale(Vec3(2, 1, 1));
  // Centre scaled then added; size scaled per axis.
  ExpectVec(box->bounds().center, Vec3(1, 3, 3));
  ExpectVec(box->bounds().size(), Vec3(4, 4, 6));

  // A quarter turn about Y swaps the x and z extents.
  o->transform().SetLocalScale(Vec3(1));
  o->transform().SetRotation(engine::Euler(0, 90, 0));
  ExpectVec(box->bounds().size(), Vec3(6, 4, 2));

  auto* sphere = Object("Ball", Vec3(0))->AddComponent<engine::SphereCollider>();
  sphere->radius = 0.5f;
  sphere->transform().SetLocalScale(Vec3(1, 3, 2));  // scales with the largest axis
  ExpectVec(sphere->bounds().size(), Vec3(3, 3, 3));

  auto* capsule = Object("Capsule", Vec3(0))->AddComponent<engine::CapsuleCollider>();
  capsule->radius = 0.5f;
  capsule->height = 3;
  capsule->direction = engine::CapsuleDirection::X;
  ExpectVec(capsule->bounds().size(), Vec3(3, 1, 1));
  capsule->height = 0.4f;  // never shorter than its diameter
  ExpectVec(capsule->bounds().size(), Vec3(1, 1, 1));

  auto* mesh = Object("Mesh", Vec3(0, -1, 0))->AddComponent<engine::MeshCollider>();
  mesh->mesh = engine::ColliderMesh::Plane;
  ExpectVec(mesh->bounds().min(), Vec3(-5, -1, -5));
  ExpectVec(mesh->bounds().max(), Vec3(5, -1, 5));
}

TEST_F(PhysicsTest, BoundsMatchWhatRaysHit) {
  // Rays from outside each face land on the bounds of a rotated, scaled box.
  engine::GameObject* o = StaticBox("Crate", Vec3(3, 1, -2), Vec3(1, 2, 3));
  o->transform().SetRotation(engine::Euler(0, 90, 0));
  o->transform().SetLocalScale(Vec3(2, 1, 1));
  physics().SyncTransforms();
  Steps(1);
  const engine::Bounds b = o->GetComponent<engine::BoxCollider>()->bounds();
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(b.center + Vec3(20, 0, 0), Vec3(-1, 0, 0), hit));
  EXPECT_NEAR(hit.point.x, b.max().x, 1e-3);
  ASSERT_TRUE(physics().Raycast(b.center + Vec3(0, 0, -20), Vec3(0, 0, 1), hit));
  EXPECT_NEAR(hit.point.z, b.min().z, 1e-3);
  ASSERT_TRUE(physics().Raycast(b.center + Vec3(0, 20, 0), Vec3(0, -1, 0), hit));
  EXPECT_NEAR(hit.point.y, b.max().y, 1e-3);
}

TEST_F(PhysicsTest, ResizingAColliderTakesEffectAtTheNextStep) {
  auto* crate = StaticBox("Crate", Vec3(0, 0, 5), Vec3(1, 1, 1));
  RaycastHit hit;
  crate->GetComponent<engine::BoxCollider>()->size = Vec3(1, 1, 4);
  Steps(1);
  ASSERT_TRUE(physics().Raycast(Vec3(0), Vec3(0, 0, 1), hit));
  EXPECT_NEAR(hit.distance, 3, 1e-3);
}

// Colliders of equal shape and scale share one shape inside the physics: a change to one (its size,
// its scale, its removal) must leave the others as they were.
TEST_F(PhysicsTest, CollidersOfEqualShapeKeepTheirOwnSizeWhenOneChanges) {
  struct Case {
    std::string name;
    std::function<void(engine::GameObject& crate)> change;
    float top;  // of the changed crate afterwards, or below 0 when it is gone
  };
  const std::vector<Case> cases = {
      {"resized", [](auto& crate) { crate.template GetComponent<engine::BoxCollider>()->size = Vec3(3); },
       1.5f},
      {"scaled", [](auto& crate) { crate.transform().SetLocalScale(Vec3(1, 2, 1)); }, 1.f},
      {"removed", [this](auto& crate) { world.Destroy(&crate); }, -1.f},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const float z = 10.f * static_cast<float>(k);
    auto* first = StaticBox("First", Vec3(0, 0, z), Vec3(1));
    auto* second = StaticBox("Second", Vec3(4, 0, z), Vec3(1));
    // A body of the same shape too, resting on the second crate.
    engine::GameObject* lid;
    {
      engine::World::ConstructionScope build(world);
      lid = Object("Lid", Vec3(4, 1, z));
      lid->AddComponent<engine::BoxCollider>()->size = Vec3(1);
      lid->AddComponent<engine::Rigidbody>();
    }
    Steps(5);
    auto topAt = [&](float x) {
      RaycastHit hit;
      if (!physics().Raycast(Vec3(x, 5, z), Vec3(0, -1, 0), hit)) return -1.f;
      return 5 - hit.distance;
    };
    c.change(*first);
    Steps(20);
    EXPECT_NEAR(topAt(0), c.top, 1e-3f);
    EXPECT_NEAR(topAt(4), 1.5f, 0.02f);  // the lid's top, on the second crate
    EXPECT_NEAR(lid->transform().position().y, 1.f, 0.02f);
    world.Destroy(lid);
    Steps(1);
    EXPECT_NEAR(topAt(4), 0.5f, 1e-3f);
    world.Destroy(second);
    if (c.top > 0) world.Destroy(first);
    Steps(1);
  }
}

TEST_F(PhysicsTest, AttachedRigidbodyIsTheNearestEnabledBodyUpTheHierarchy) {
  engine::GameObject* root = Object("Root", Vec3(0));
  auto* rb = root->AddComponent<engine::Rigidbody>();
  rb->useGravity = false;
  engine::GameObject* child = world.CreateObject("Child", root);
  auto* sensor = child->AddComponent<engine::SphereCollider>();
  sensor->isTrigger = true;
  EXPECT_EQ(sensor->attachedRigidbody(), rb);
  rb->SetEnabled(false);
  EXPECT_EQ(sensor->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsTest, ChildTriggerMovesWithItsBodyAndReportsToBoth) {
  engine::GameObject* root;
  engine::GameObject* child;
  {
    engine::World::ConstructionScope build(world);
    root = Object("Runner", Vec3(-5, 0, 0));
    root->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    child = world.CreateObject("Sensor", root);
    child->transform().SetLocalPosition(Vec3(0, 3, 0));
    child->AddComponent<engine::SphereCollider>()->isTrigger = true;
  }
  engine::GameObject* marker = StaticBox("Marker", Vec3(0, 3, 0), Vec3(1, 1, 1));
  ContactLog* rootLog = Log(root);
  ContactLog* markerLog = Log(marker);
  Body(root)->SetVelocity(Vec3(10, 0, 0));
  Steps(50);  // from x = -5 to 5, past the marker
  EXPECT_NEAR(child->transform().position().x, 5, 1e-3);
  EXPECT_EQ(markerLog->Count("TriggerEnter Sensor"), 1u);
  EXPECT_EQ(markerLog->Count("TriggerExit Sensor"), 1u);
  EXPECT_EQ(rootLog->Count("TriggerEnter Marker"), 1u);  // the body's object hears its part's contacts
}

// A body that arrives after its object's colliders takes every one still registered, whichever of
// them was switched off before: each then meets the wall as part of the body.
TEST_F(PhysicsTest, BodyAddedLaterTakesEveryRemainingColliderOfItsObject) {
  for (size_t off = 0; off < 3; ++off) {
    engine::World w;
    engine::WorldScope s(w);
    engine::GameObject* runner;
    std::vector<engine::SphereCollider*> sensors;
    {
      engine::World::ConstructionScope build(w);
      runner = w.CreateObject("Runner");
      runner->transform().SetPosition(Vec3(-5, 0, 0));
      for (int i = 0; i < 3; ++i) {
        auto* sensor = runner->AddComponent<engine::SphereCollider>();
        sensor->isTrigger = true;
        sensor->center = Vec3(0, static_cast<float>(i), 0);
        sensors.push_back(sensor);
      }
      auto* wall = w.CreateObject("Wall");
      wall->AddComponent<engine::BoxCollider>()->size = Vec3(1, 6, 1);
      wall->AddComponent<ContactLog>();
    }
    w.Step(0.02);
    sensors[off]->SetEnabled(false);
    w.Step(0.02);
    auto* rb = runner->AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity(Vec3(10, 0, 0));
    for (int i = 0; i < 50; ++i) w.Step(0.02);
    EXPECT_NEAR(runner->transform().position().x, 5, 1e-3) << "off " << off;
    EXPECT_EQ(w.Find("Wall")->GetComponent<ContactLog>()->Count("TriggerEnter Runner"), 2u) << "off " << off;
    EXPECT_EQ(w.Find("Wall")->GetComponent<ContactLog>()->Count("TriggerExit Runner"), 2u) << "off " << off;
  }
}

}  // namespace physics_test
