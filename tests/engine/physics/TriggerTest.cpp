/*
 * Checks how the engine tells scripts about trigger overlaps: enter, stay and exit, on both
 * objects of a pair, when one of them moves, is destroyed, is switched off or changes kind, even
 * from inside a callback. A test attaches a ContactLog to the objects it watches, places or moves
 * a body, runs fixed steps and then reads what the log gathered. The log has to be attached before
 * the step whose events it should hear. Folded gives the order with runs of the same event merged,
 * Count gives exact numbers. The later tests build their own scenes or worlds instead of using the
 * shared volume and ball.
 */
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
    // The ball's surface starts at x = -2.5 and the volume's near face is at -1, so nothing
    // overlaps until a test moves the ball or gives it speed.
    ball = Sphere("Ball", Vec3(-3, 0, 0), 0.5f, true, 0, false, false);
  }
};

TEST_F(TriggerTest, EnterStayExitInOrderOnBothObjects) {
  // Both logs are attached before the first step. The later Log calls have to return these same
  // logs, because the events gathered during the steps are read through them.
  Log(volume);
  Log(ball);
  // At 5 units per second and 0.02 s per step the ball moves 0.1 per step, so 100 steps take it
  // from x = -3 to 7.
  Body(ball)->SetVelocity(Vec3(5, 0, 0));
  Steps(100);  // 2 s: in at x = -1.5, out at 1.5
  EXPECT_EQ(Log(volume)->Folded(), (Events{"TriggerEnter Ball", "TriggerStay Ball", "TriggerExit Ball"}));
  EXPECT_EQ(Log(ball)->Folded(), (Events{"TriggerEnter Volume", "TriggerStay Volume", "TriggerExit Volume"}));
  // Overlapping from x = -1.5 to 1.5 at 0.1 per step: about 30 steps, the first of them the enter.
  EXPECT_NEAR(static_cast<double>(Log(volume)->Count("TriggerStay Ball")), 29, 1.5);
  // Folded would hide an event repeated back to back, so the single enter and the single exit are
  // counted separately.
  EXPECT_EQ(Log(volume)->Count("TriggerEnter Ball"), 1u);
  EXPECT_EQ(Log(volume)->Count("TriggerExit Ball"), 1u);
  // A trigger does not stop what passes through it.
  EXPECT_NEAR(ball->transform().position().x, 7, 1e-3);
}

TEST_F(TriggerTest, DestroyingTheObjectInsideSendsOneExit) {
  Log(volume);
  // With no speed and no gravity the ball stays at the centre, so the pair can end only through
  // the Destroy below.
  ball->transform().SetPosition(Vec3(0, 0, 0));
  Steps(3);
  ASSERT_EQ(Log(volume)->Folded(), (Events{"TriggerEnter Ball", "TriggerStay Ball"}));
  world.Destroy(ball);
  Steps(3);
  EXPECT_EQ(Log(volume)->Folded(), (Events{"TriggerEnter Ball", "TriggerStay Ball", "TriggerExit Ball"}));
  // The volume's collider is the one left, so the destroyed ball's collider is gone from physics
  // too, not just its events.
  EXPECT_EQ(physics().colliderCount(), 1u);
}

TEST_F(TriggerTest, DestroyingTheVolumeTellsWhatWasInside) {
  ball->transform().SetPosition(Vec3(0, 0, 0));
  // The survivor is the one to listen here: the volume goes away, and the ball still has to be
  // told that the overlap ended.
  ContactLog* ballLog = Log(ball);
  Steps(2);
  world.Destroy(volume);
  Steps(2);
  EXPECT_EQ(ballLog->Folded(), (Events{"TriggerEnter Volume", "TriggerStay Volume", "TriggerExit Volume"}));
}

TEST_F(TriggerTest, DestroyFromInsideACallbackEndsThePairOnce) {
  // The ball destroys itself the moment it enters, as a projectile does.
  struct SelfDestruct : engine::Component {
    // The destroy request arrives while the enter of this very pair is being delivered, so the
    // engine has to end a pair it is still announcing.
    void OnTriggerEnter(engine::Collider&) override { world().Destroy(&gameObject()); }
  };
  ball->AddComponent<SelfDestruct>();
  ContactLog* volumeLog = Log(volume);
  Body(ball)->SetVelocity(Vec3(5, 0, 0));
  // Contact begins after about 15 steps, at x = -1.5. The other steps would have carried the ball
  // to the centre, so a pair left alive would show up as a stay.
  Steps(30);
  EXPECT_EQ(volumeLog->Folded(), (Events{"TriggerEnter Ball", "TriggerExit Ball"}));
}

TEST_F(TriggerTest, DeactivatingAndReactivatingInsidePairsEnterAndExit) {
  ball->transform().SetPosition(Vec3(0, 0, 0));
  ContactLog* volumeLog = Log(volume);
  Steps(2);
  ball->SetActive(false);  // outside any frame: the exit comes at once
  EXPECT_EQ(volumeLog->events.back(), "TriggerExit Ball");
  // These steps run with the ball switched off inside the volume; a stay or a second exit from
  // them would appear in the folded list below.
  Steps(2);
  ball->SetActive(true);
  Steps(2);
  // Folded merges only neighbouring repeats, so the second enter and stay are listed again after
  // the exit. Coming back counts as a new overlap with its own enter.
  EXPECT_EQ(volumeLog->Folded(), (Events{"TriggerEnter Ball", "TriggerStay Ball", "TriggerExit Ball",
                                         "TriggerEnter Ball", "TriggerStay Ball"}));
}

TEST_F(TriggerTest, DisablingTheColliderOnlyEndsThePairForBothSides) {
  ball->transform().SetPosition(Vec3(0, 0, 0));
  ContactLog* volumeLog = Log(volume);
  ContactLog* ballLog = Log(ball);
  Steps(2);
  // Only the collider is switched off; the object and its other components stay active, which is
  // why the ball's own log can still hear the exit.
  ball->GetComponent<engine::SphereCollider>()->SetEnabled(false);
  EXPECT_EQ(volumeLog->events.back(), "TriggerExit Ball");
  EXPECT_EQ(ballLog->events.back(), "TriggerExit Volume");  // its own scripts still listen
  // The ball is still at the centre of the volume, and a disabled collider must not be paired
  // again, so the enter count stays at 1.
  Steps(3);
  EXPECT_EQ(volumeLog->Count("TriggerEnter Ball"), 1u);
}

TEST_F(TriggerTest, StaticTriggerAndStaticColliderNeverMeet) {
  // The wall covers x from 0 to 1, wholly inside the volume's -1 to 1, so the two do overlap and
  // silence cannot come from distance.
  StaticBox("Wall", Vec3(0.5f, 0, 0), Vec3(1, 1, 1));
  ContactLog* volumeLog = Log(volume);
  // Moves the ball far away, so that an event in the volume's log could only come from the wall.
  ball->transform().SetPosition(Vec3(20, 0, 0));
  Steps(3);
  EXPECT_TRUE(volumeLog->events.empty());
}

TEST_F(TriggerTest, KinematicTriggerBodyMeetsStaticWall) {
  engine::GameObject* wall = StaticBox("Wall", Vec3(3, 0, 0), Vec3(1, 4, 4));
  engine::GameObject* blade;
  {
    // The inner block ends the construction scope before the first step, when the blade already
    // has its trigger flag and its kinematic body.
    engine::World::ConstructionScope build(world);
    blade = Object("Blade", Vec3(0, 0, 0));
    blade->AddComponent<engine::SphereCollider>()->isTrigger = true;
    blade->AddComponent<engine::Rigidbody>()->isKinematic = true;
  }
  ball->SetActive(false);
  Log(wall);
  Log(blade);
  Steps(1);
  // 30 moves of 0.1 bring the blade's centre from x = 0 to 3, the middle of the wall, which covers
  // 2.5 to 3.5. Each target is worked out from the current position, so a step has to follow each
  // MovePosition for the next one to advance.
  for (int i = 0; i < 30; ++i) {
    Body(blade)->MovePosition(blade->transform().position() + Vec3(0.1f, 0, 0));
    Steps(1);
  }
  // The blade starts inside the volume as well, so the counts ask for the wall and the blade by
  // name and are not disturbed by that other overlap.
  EXPECT_EQ(Log(wall)->Count("TriggerEnter Blade"), 1u);
  EXPECT_EQ(Log(blade)->Count("TriggerEnter Wall"), 1u);
}

TEST_F(TriggerTest, ColliderBecomingATriggerSwitchesFromCollisionToTrigger) {
  engine::GameObject* wall = StaticBox("Wall", Vec3(0, -1, 0), Vec3(10, 1, 10));
  // Takes the volume out of the scene so that the ball deals with the wall alone.
  volume->SetActive(false);
  // The wall's top is at y = -0.5 and the ball's radius is 0.5, so the ball starts just touching
  // it and gravity keeps it pressed there.
  ball->transform().SetPosition(Vec3(0, 0, 0));
  Body(ball)->useGravity = true;
  ContactLog* wallLog = Log(wall);
  Steps(20);
  // The switch below means something only if the two are in contact at that moment, so the test
  // stops here if they are not.
  ASSERT_GE(wallLog->Count("CollisionStay Ball"), 1u);
  wall->GetComponent<engine::BoxCollider>()->isTrigger = true;
  Steps(1);
  // Takes the last two events. The collision has to be closed before the trigger pair opens, both
  // within the one step after the flag changed.
  Events tail(wallLog->events.end() - 2, wallLog->events.end());
  EXPECT_EQ(tail, (Events{"CollisionExit Ball", "TriggerEnter Ball"}));
  Steps(30);
  EXPECT_LT(ball->transform().position().y, -1);  // it falls through now
}

TEST_F(TriggerTest, ExceptionInACallbackIsLoggedAndOthersStillHear) {
  struct Thrower : engine::Component {
    void OnTriggerEnter(engine::Collider&) override { throw std::runtime_error("boom"); }
  };
  // Added before the log, so that if scripts are called in the order they were added, the throw
  // comes before the log's turn.
  volume->AddComponent<Thrower>();
  ContactLog* after = Log(volume);
  // The capture has to exist before the step, since the exception is logged while the step runs.
  engine::LogCapture capture;
  ball->transform().SetPosition(Vec3(0, 0, 0));
  Steps(1);
  EXPECT_TRUE(capture.Contains("exception in OnTriggerEnter of Volume: boom"));
  EXPECT_EQ(after->Count("TriggerEnter Ball"), 1u);
}

}  // namespace physics_test

namespace physics_test {

TEST_F(PhysicsTest, SceneUnloadEndsContactsOnlyForObjectsKeptAcrossTheLoad) {
  engine::GameObject* keeper = Sphere("Keeper", Vec3(0, 0, 0), 0.5f, true, 0, false, false);
  // The keeper outlives both scene loads below, so its log can still be read at the end.
  world.DontDestroyOnLoad(keeper);
  ContactLog* keeperLog = Log(keeper);
  world.RegisterScene("Arena", [](engine::World& w, std::string&) {
    auto* zone = w.CreateObject("Zone");
    auto* box = zone->AddComponent<engine::BoxCollider>();
    // The zone reaches from -2 to 2 on each axis, so it holds both the keeper at x = 0 and the
    // visitor at x = 1.
    box->size = Vec3(4, 4, 4);
    box->isTrigger = true;
    auto* visitor = w.CreateObject("Visitor");
    visitor->transform().SetPosition(Vec3(1, 0, 0));
    visitor->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    visitor->AddComponent<engine::Rigidbody>()->useGravity = false;
    visitor->AddComponent<ContactLog>();
    return true;
  });
  world.RegisterScene("Menu", [](engine::World&, std::string&) { return true; });
  ASSERT_TRUE(world.LoadScene("Arena"));
  Steps(2);
  ContactLog* visitorLog = world.Find("Visitor")->GetComponent<ContactLog>();
  // Both pairs have to be open before the next load; otherwise the missing exit on the visitor's
  // side would prove nothing.
  ASSERT_EQ(visitorLog->Count("TriggerEnter Zone"), 1u);
  ASSERT_EQ(keeperLog->Count("TriggerEnter Zone"), 1u);
  // The visitor and its ContactLog go away with the scene, so the spy writes into a vector owned
  // by the test, which can be read after the load.
  std::vector<std::string> visitorHeard;
  struct Spy : engine::Component {
    std::vector<std::string>* heard;
    void OnTriggerExit(engine::Collider& c) override { heard->push_back(c.gameObject().name()); }
  };
  // Added after the steps, so the spy hears only what the load itself sends.
  world.Find("Visitor")->AddComponent<Spy>()->heard = &visitorHeard;
  ASSERT_TRUE(world.LoadScene("Menu"));
  EXPECT_EQ(keeperLog->Count("TriggerExit Zone"), 1u);  // it stays, so it hears the zone go
  EXPECT_TRUE(visitorHeard.empty());                    // it went with the scene
  // Further steps must not report the same exit a second time.
  Steps(2);
  EXPECT_EQ(keeperLog->Count("TriggerExit Zone"), 1u);
}

TEST_F(PhysicsTest, CallbacksThatDeactivateOthersMidStepKeepEveryPairConsistent) {
  // Five balls enter a volume in the same step; the first one heard switches off two others.
  auto* volume = StaticBox("Volume", Vec3(0), Vec3(6, 6, 6), 0, true);
  std::vector<engine::GameObject*> balls;
  // The centres are at x = -2 to 2 with radius 0.4, which leaves gaps of 0.2 between the balls.
  // They never touch one another, and all lie inside the volume's -3 to 3.
  for (int i = 0; i < 5; ++i)
    balls.push_back(Sphere("Ball" + std::to_string(i), Vec3(static_cast<float>(i) - 2, 0, 0), 0.4f, true, 0,
                           false, false));
  struct Bouncer : engine::Component {
    std::vector<engine::GameObject*>* balls;
    bool done = false;
    // Acts on the first enter, whichever ball it is for. Ball 3 is switched off as a whole and
    // ball 4 loses only its collider, so both ways of ending a pair happen in the middle of
    // delivery.
    void OnTriggerEnter(engine::Collider&) override {
      if (done) return;
      done = true;
      (*balls)[3]->SetActive(false);
      (*balls)[4]->GetComponent<engine::SphereCollider>()->SetEnabled(false);
    }
  };
  volume->AddComponent<Bouncer>()->balls = &balls;
  ContactLog* log = Log(volume);
  std::vector<ContactLog*> ballLogs;
  for (auto* b : balls) ballLogs.push_back(Log(b));
  Steps(3);
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Ball" + std::to_string(i);
    const size_t enters = log->Count("TriggerEnter " + name), exits = log->Count("TriggerExit " + name);
    if (i < 3) {
      EXPECT_EQ(enters, 1u) << name;
      EXPECT_EQ(exits, 0u) << name;
    } else {
      // Allows both 0 and 0, when the ball was switched off before its enter was delivered, and 1
      // and 1, when it had already been heard.
      EXPECT_EQ(enters, exits) << name;  // never an exit without its enter
      EXPECT_LE(enters, 1u) << name;
    }
  }
  // Ball 4 is still an active object, so its own log keeps listening and has to balance too.
  EXPECT_EQ(ballLogs[4]->Count("TriggerEnter Volume"), ballLogs[4]->Count("TriggerExit Volume"));
}

}  // namespace physics_test

namespace physics_test {

// A callback that ends pairs already heard this step (earlier in the step's order, or the very pair
// being delivered) must not cost any later pair its enter, nor give any pair a second one.
TEST_F(PhysicsTest, CallbacksThatEndEarlierPairsMidStepLeaveLaterPairsWhole) {
  struct Case {
    int on;                 // the ball whose enter the volume hears when it acts
    std::vector<int> gone;  // the balls it then switches off
  };
  // No ball in gone has a higher index than on. With enters delivered in ball order, case 2 ends
  // pairs 0 and 1 after both were heard, and case 3 ends the very pair being delivered.
  const Case cases[] = {{1, {0}}, {2, {0, 1}}, {3, {3}}, {4, {0, 2}}};
  for (const Case& c : cases) {
    // A fresh world for each case, so switched-off balls and open pairs do not carry over into the
    // next one.
    engine::World w;
    engine::WorldScope s(w);
    engine::GameObject* volume;
    std::vector<engine::GameObject*> balls;
    {
      engine::World::ConstructionScope build(w);
      volume = w.CreateObject("Volume");
      auto* box = volume->AddComponent<engine::BoxCollider>();
      box->size = Vec3(8, 8, 8);
      box->isTrigger = true;
      for (int i = 0; i < 5; ++i) {
        auto* b = w.CreateObject("Ball" + std::to_string(i));
        b->transform().SetPosition(Vec3(static_cast<float>(i) - 2, 0, 0));
        b->AddComponent<engine::SphereCollider>()->radius = 0.4f;
        b->AddComponent<engine::Rigidbody>()->useGravity = false;
        balls.push_back(b);
      }
    }
    struct Switcher : engine::Component {
      const Case* c;
      std::vector<engine::GameObject*>* balls;
      bool done = false;
      void OnTriggerEnter(engine::Collider& other) override {
        // Waits for the one ball named by the case, compared by address, and then acts only once.
        if (done || &other.gameObject() != (*balls)[static_cast<size_t>(c->on)]) return;
        done = true;
        for (int g : c->gone) (*balls)[static_cast<size_t>(g)]->SetActive(false);
      }
    };
    // Both pointers have to be set before the first step, because the callback reads them.
    auto* switcher = volume->AddComponent<Switcher>();
    switcher->c = &c;
    switcher->balls = &balls;
    ContactLog* log = volume->AddComponent<ContactLog>();
    std::vector<ContactLog*> ballLogs;
    for (auto* b : balls) ballLogs.push_back(b->AddComponent<ContactLog>());
    // The first step gives the enters and the next two give one stay each, hence 2 stays for a
    // ball that remains and none for one switched off during the first step.
    for (int i = 0; i < 3; ++i) w.Step(0.02);
    for (int i = 0; i < 5; ++i) {
      const std::string name = "Ball" + std::to_string(i);
      const bool gone = std::find(c.gone.begin(), c.gone.end(), i) != c.gone.end();
      EXPECT_EQ(log->Count("TriggerEnter " + name), 1u) << "case " << c.on << ", " << name;
      EXPECT_EQ(log->Count("TriggerExit " + name), gone ? 1u : 0u) << "case " << c.on << ", " << name;
      EXPECT_EQ(log->Count("TriggerStay " + name), gone ? 0u : 2u) << "case " << c.on << ", " << name;
      // The ball's own side hears its enter unless it was switched off before its turn came.
      const size_t ballEnters = ballLogs[static_cast<size_t>(i)]->Count("TriggerEnter Volume");
      if (gone)
        EXPECT_LE(ballEnters, 1u) << "case " << c.on << ", " << name;
      else
        EXPECT_EQ(ballEnters, 1u) << "case " << c.on << ", " << name;
    }
  }
}

}  // namespace physics_test
