// Movement between members on the real service: a dash starts on the other members when its notice
// arrives and ends there by their own clock.
#include <gtest/gtest.h>

#include "game/character/CharacterTestKit.h"
#include "network_cluster.h"

using namespace nettest;
using chartest::RecordingCharacter;

namespace {

// Members initialise in declaration order, and a depends on it: its initialiser calls Client,
// which uses the cluster and assigns into catA. Moving a above either would use them before they
// are constructed. catB stays empty until a test brings in a second client.
struct MovementRoom : ::testing::Test {
  GameCluster cluster;
  chartest::Catalogue catA;
  chartest::Catalogue catB;
  engine::World& a = Client("A", catA);

  // Fills the caller's catalogue from the new world before connecting, and returns once the client
  // is in the lobby. The wait uses EXPECT because ASSERT cannot be used in a function that returns
  // a value.
  engine::World& Client(const std::string& nickname, chartest::Catalogue& cat) {
    engine::World& w = cluster.AddClient(nickname);
    cat = chartest::PrepareWorld(w);
    GameCluster::Manager(w).ConnectToMaster();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); })) << nickname;
    return w;
  }
  void SetUp() override {
    GameCluster::Manager(a).CreateWaitingRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).InRoom(); }));
  }
};

TEST_F(MovementRoom, ADashBeginsOnTheOthersWhenItsNoticeArrivesAndEndsByTheirClock) {
  engine::World& b = Client("B", catB);
  GameCluster::Manager(b).JoinRoom(GameCluster::Client(a).CurrentRoom()->name);
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(b).InRoom(); }));

  RecordingCharacter* onB = nullptr;
  {
    engine::WorldScope inB(b);
    engine::GameObject* o =
        GameCluster::Net(b).Instantiate(chartest::CHARACTER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    onB = o->GetComponent<RecordingCharacter>();
  }
  RecordingCharacter* onA = nullptr;
  // A's copy is recognised by its owner's actor number being B's, and onA stays null until it has
  // spawned there.
  ASSERT_TRUE(cluster.StepUntil([&] {
    for (auto* c : a.FindObjectsOfType<RecordingCharacter>())
      if (c->networkView()->OwnerActor() == GameCluster::Client(b).LocalActorNumber()) onA = c;
    return onA != nullptr;
  }));
  ASSERT_FALSE(onA->isDashing());
  {
    engine::WorldScope inB(b);
    onB->StartDash({1, 0});
  }
  ASSERT_TRUE(onB->isDashing());
  ASSERT_TRUE(cluster.StepUntil([&] { return onA->isDashing(); })) << "the notice arrived";
  const double began = a.time().unscaledTime();
  EXPECT_NEAR(onA->dashingTime(), began, GameCluster::FRAME + 1e-6) << "A's own clock";
  ASSERT_TRUE(cluster.StepUntil([&] { return !onA->isDashing(); }));
  // Both ends of the dash are noticed only between steps, hence the two frames of tolerance.
  EXPECT_NEAR(a.time().unscaledTime() - began, onA->dashDuration, 2 * GameCluster::FRAME);
}

}  // namespace
