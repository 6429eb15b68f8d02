#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace physics_test {

using Events = std::vector<std::string>;

// A trigger volume at the origin and a ball that flies through it along +x without gravity.
class TriggerTest : public PhysicsTest {
 protected:
  engine::GameObject* volume = nullptr;
  engine::GameObject* ball = nullptr;
  void SetUp() override {
    volume = StaticBox("Volume", Vec3(0, 0, 0), Vec3(2, 2, 2), 0, true);
    ball = Sphere("Ball", Vec3(-3, 0, 0), 0.5f, true, 0, false, false);
  }
};

TEST_F(TriggerTest, EnterStayExitInOrderOnBothObjects) {
  Log(volume);
  Log(ball);
  Body(ball)->SetVelocity(Vec3(5, 0, 0));
  Steps(100);  // 2 s: in at x = -1.5, out at 1.5
  EXPECT_EQ(Log(volume)->Folded(), (Events{"TriggerEnter Ball", "TriggerStay Ball", "TriggerExit Ball"}));
  EXPECT_EQ(Log(ball)->Folded(), (Events{"TriggerEnter Volume", "TriggerStay Volume", "TriggerExit Volume"}));
  // Overlapping from x = -1.5 to 1.5 at 0.1 per step: about 30 steps, the first of them the enter.
  EXPECT_NEAR(static_cast<double>(Log(volume)->Count("TriggerStay Ball")), 29, 1.5);
  EXPECT_EQ(Log(volume)->Count("TriggerEnter Ball"), 1u);
  EXPECT_EQ(Log(volume)->Count("TriggerExit Ball"), 1u);
  // A trigger does not stop what passes through it.
  EXPECT_NEAR(ball->transform().position().x, 7, 1e-3);
}

TEST_F(TriggerTest, DestroyingTheObjectInsideSendsOneExit) {
  Log(volume);
  ball->transform().SetPosition(Vec3(0, 0, 0));
  Steps(3);
  ASSERT_EQ(Log(volume)->Folded(), (Events{"TriggerEnter Ball", "TriggerStay Ball"}));
  world.Destroy(ball);
  Steps(3);
  EXPECT_EQ(Log(volume)->Folded(), (Events{"TriggerEnter Ball", "TriggerStay Ball", "TriggerExit Ball"}));
  EXPECT_EQ(physics().colliderCount(), 1u);
}

TEST_F(TriggerTest, DestroyingTheVolumeTellsWhatWasInside) {
  ball->transform().SetPosition(Vec3(0, 0, 0));
  ContactLog* ballLog = Log(ball);
  Steps(2);
  world.Destroy(volume);
  Steps(2);
  EXPECT_EQ(ballLog->Folded(), (Events{"TriggerEnter Volume", "TriggerStay Volume", "TriggerExit Volume"}));
}

TEST_F(TriggerTest, DestroyFromInsideACallbackEndsThePairOnce) {
  // The ball destroys itself the moment it enters, as a projectile does.
  struct SelfDestruct : engine::Component {
    void OnTriggerEnter(engine::Collider&) override { world().Destroy(&gameObject()); }
  };
  ball->AddComponent<SelfDestruct>();
  ContactLog* volumeLog = Log(volume);
  Body(ball)->SetVelocity(Vec3(5, 0, 0));
  Steps(30);
  EXPECT_EQ(volumeLog->Folded(), (Events{"TriggerEnter Ball", "TriggerExit Ball"}));
}

TEST_F(TriggerTest, DeactivatingAndReactivatingInsidePairsEnterAndExit) {
  ball->transform().SetPosition(Vec3(0, 0, 0));
  ContactLog* volumeLog = Log(volume);
  Steps(2);
  ball->SetActive(false);  // outside any frame: the exit comes at once
  EXPECT_EQ(volumeLog->events.back(), "TriggerExit Ball");
  Steps(2);
  ball->SetActive(true);
  Steps(2);
  EXPECT_EQ(volumeLog->Folded(), (Events{"TriggerEnter Ball", "TriggerStay Ball", "TriggerExit Ball",
                                         "TriggerEnter Ball", "TriggerStay Ball"}));
}

TEST_F(TriggerTest, DisablingTheColliderOnlyEndsThePairForBothSides) {
  ball->transform().SetPosition(Vec3(0, 0, 0));
  ContactLog* volumeLog = Log(volume);
  ContactLog* ballLog = Log(ball);
  Steps(2);
  ball->GetComponent<engine::SphereCollider>()->SetEnabled(false);
  EXPECT_EQ(volumeLog->events.back(), "TriggerExit Ball");
  EXPECT_EQ(ballLog->events.back(), "TriggerExit Volume");  // its own scripts still listen
  Steps(3);
  EXPECT_EQ(volumeLog->Count("TriggerEnter Ball"), 1u);
}

TEST_F(TriggerTest, StaticTriggerAndStaticColliderNeverMeet) {
  StaticBox("Wall", Vec3(0.5f, 0, 0), Vec3(1, 1, 1));
  ContactLog* volumeLog = Log(volume);
  ball->transform().SetPosition(Vec3(20, 0, 0));
  Steps(3);
  EXPECT_TRUE(volumeLog->events.empty());
}

TEST_F(TriggerTest, KinematicTriggerBodyMeetsStaticWall) {
  engine::GameObject* wall = StaticBox("Wall", Vec3(3, 0, 0), Vec3(1, 4, 4));
  engine::GameObject* blade;
  {
    engine::World::ConstructionScope build(world);
    blade = Object("Blade", Vec3(0, 0, 0));
    blade->AddComponent<engine::SphereCollider>()->isTrigger = true;
    blade->AddComponent<engine::Rigidbody>()->isKinematic = true;
  }
  ball->SetActive(false);
  Log(wall);
  Log(blade);
  Steps(1);
  for (int i = 0; i < 30; ++i) {
    Body(blade)->MovePosition(blade->transform().position() + Vec3(0.1f, 0, 0));
    Steps(1);
  }
  EXPECT_EQ(Log(wall)->Count("TriggerEnter Blade"), 1u);
  EXPECT_EQ(Log(blade)->Count("TriggerEnter Wall"), 1u);
}

TEST_F(TriggerTest, ColliderBecomingATriggerSwitchesFromCollisionToTrigger) {
  engine::GameObject* wall = StaticBox("Wall", Vec3(0, -1, 0), Vec3(10, 1, 10));
  volume->SetActive(false);
  ball->transform().SetPosition(Vec3(0, 0, 0));
  Body(ball)->useGravity = true;
  ContactLog* wallLog = Log(wall);
  Steps(20);
  ASSERT_GE(wallLog->Count("CollisionStay Ball"), 1u);
  wall->GetComponent<engine::BoxCollider>()->isTrigger = true;
  Steps(1);
  Events tail(wallLog->events.end() - 2, wallLog->events.end());
  EXPECT_EQ(tail, (Events{"CollisionExit Ball", "TriggerEnter Ball"}));
  Steps(30);
  EXPECT_LT(ball->transform().position().y, -1);  // it falls through now
}

TEST_F(TriggerTest, ExceptionInACallbackIsLoggedAndOthersStillHear) {
  struct Thrower : engine::Component {
    void OnTriggerEnter(engine::Collider&) override { throw std::runtime_error("boom"); }
  };
  volume->AddComponent<Thrower>();
  ContactLog* after = Log(volume);
  engine::LogCapture capture;
  ball->transform().SetPosition(Vec3(0, 0, 0));
  Steps(1);
  EXPECT_TRUE(capture.Contains("exception in OnTriggerEnter of Volume: boom"));
  EXPECT_EQ(after->Count("TriggerEnter Ball"), 1u);
}

}  // namespace physics_test
