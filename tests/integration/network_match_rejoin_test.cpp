// Matches through a drop: a member that drops and rejoins carries on with its character as the master
// client holds it, and a master client that drops hands the match (clock, bots) to the next member and
// comes back as a member while the match goes on.
#include <gtest/gtest.h>

#include <memory>

#include "game/match/MatchTestKit.h"
#include "network_cluster.h"

using namespace nettest;
using matchtest::RecordingGameManager;

namespace {

// Every member has its own set of rule objects, so a test can read the same countdown or end flag
// on two members and compare what each of them holds.
struct RejoinMember {
  engine::World* world = nullptr;
  chartest::Catalogue cat;
  matchtest::Rules rules;
};

// One region behind a name server (the clients speak the current protocol and get rejoin tickets).
struct MatchThroughDrops : ::testing::Test {
  GameCluster cluster{Region()};
  // Index of the name server within the cluster, known only once the constructor body has added
  // it. The region server is built first and has index 0.
  size_t names = 0;
  // Held by pointer so that the references handed out by Client stay valid when a later client
  // makes the vector grow.
  std::vector<std::unique_ptr<RejoinMember>> members;

  // The server gives up on a silent client after 300 ms but keeps its place for 20 s. A step is 20
  // ms, so that is about 15 steps to a drop and 1000 steps of grace, far more than the absences
  // played here.
  static roomnet::ServerConfig Region() {
    roomnet::ServerConfig c = GameCluster::TestConfig();
    c.nameServer = false;
    c.regionCode = "eu";
    c.clientTimeoutMs = 300;
    c.rejoinGraceMs = 20000;
    return c;
  }
  MatchThroughDrops() {
    cluster.addManager = [](engine::GameObject& o) { return o.AddComponent<RecordingGameManager>(); };
    // The second server only answers for names and points the code "eu" at the first one, whose
    // port can be asked for because the cluster member is already constructed.
    roomnet::ServerConfig n = GameCluster::TestConfig();
    n.master = false;
    n.gameServer = false;
    n.regions = {{"eu", "Europe", "127.0.0.1", cluster.port(0)}};
    names = cluster.AddServer(n);
  }

  RejoinMember& Client(const std::string& nickname) {
    members.push_back(std::make_unique<RejoinMember>());
    RejoinMember& m = *members.back();
    m.world = &cluster.AddClient(nickname, 0, names);
    m.cat = matchtest::PrepareMatchWorld(*m.world, m.rules);
    // The timeouts are set before connecting. They are short so that a cut link is noticed, and
    // retried every 100 to 300 ms, within a few dozen steps.
    auto& client = Net(m).settings().client;
    client.timeoutMs = 400;
    client.connectTimeoutMs = 300;
    client.reconnect.firstDelayMs = 100;
    client.reconnect.maxDelayMs = 300;
    GameCluster::Manager(*m.world).ConnectToBestCloudServer();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(*m.world).InLobby(); })) << nickname;
    return m;
  }
  static RecordingGameManager& M(RejoinMember& m) {
    return *dynamic_cast<RecordingGameManager*>(&GameCluster::Manager(*m.world));
  }
  static engine::NetworkService& Net(RejoinMember& m) { return GameCluster::Net(*m.world); }

  void Host(RejoinMember& m) {
    M(m).SetGameRule(m.rules.dm);
    M(m).CreateRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return Net(m).InRoom() && Spawned(m); }));
  }
  void Join(RejoinMember& m, RejoinMember& host) {
    M(m).JoinRoom(Net(host).CurrentRoom()->name);
    ASSERT_TRUE(cluster.StepUntil([&] { return Net(m).InRoom() && Spawned(m); }));
  }
  // Finding the object is not enough: hp above zero shows that the character has also been given
  // its starting values.
  static bool Spawned(RejoinMember& m) {
    for (auto* c : m.world->FindObjectsOfType<chartest::RecordingCharacter>())
      if (c->networkView()->IsMine() && c->hp() > 0) return true;
    return false;
  }
  // Looks in one member's world for the character owned by another, matched by actor number.
  // Objects already being destroyed are passed over, as they can still be found under the same
  // owner.
  static chartest::RecordingCharacter* CharacterOf(RejoinMember& in, RejoinMember& owner) {
    const int32_t actor = Net(owner).LocalActorNumber();
    for (auto* c : in.world->FindObjectsOfType<chartest::RecordingCharacter>())
      if (c->networkView()->OwnerActor() == actor && !c->gameObject().destroying()) return c;
    return nullptr;
  }
  // A rate of 1.0 loses everything and 0 heals the link. Neither side is told, so the drop has to
  // be found out by timeout, as with a real outage.
  static void SetLink(RejoinMember& m, double dropRate) {
    roomnet::FaultConfig f;
    f.dropRate = dropRate;
    GameCluster::Client(*m.world).SetFaults(f);
  }
};

TEST_F(MatchThroughDrops, ARejoinedMembersCharacterCarriesOnWithTheMastersValues) {
  RejoinMember& a = Client("A");
  RejoinMember& b = Client("B");
  Host(a);
  Join(b, a);
  chartest::RecordingCharacter* onMaster = CharacterOf(a, b);
  ASSERT_NE(onMaster, nullptr);
  // A checked reference, since the rejoin could destroy the object; the wait further down tests it
  // before each read.
  const engine::Ref<chartest::RecordingCharacter> own(CharacterOf(b, b));
  ASSERT_TRUE(own);
  // Both sides must agree first, or the difference checked during the outage could be mere lag.
  ASSERT_TRUE(cluster.StepUntil([&] { return own->hp() == onMaster->hp(); }));

  SetLink(b, 1.0);
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).IsReconnecting(); }));
  // The master goes on deciding about the character while its owner is away; B hears none of it.
  onMaster->SetHp(onMaster->hp() - 30);
  onMaster->SetScore(7);
  cluster.Steps(5);
  EXPECT_NE(own->hp(), onMaster->hp());

  SetLink(b, 0);
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).InRoom(); }));
  // Two values are awaited, so that neither hp nor score can be restored without the other.
  ASSERT_TRUE(cluster.StepUntil([&] { return own && own->hp() == onMaster->hp() && own->score() == 7; }))
      << "B's hp " << (own ? own->hp() : -1) << ", the master's " << onMaster->hp();
  EXPECT_EQ(CharacterOf(b, b), own.Get()) << "the same character, not a new one";
  EXPECT_EQ(M(a).Characters().size(), 4u) << "two members and two bots, nobody left";
  EXPECT_LT(M(b).RemainsMatchTime(), 300.f) << "the clock came from the master";
}

// The master client announces the end once; a member away at that moment learns it on its return.
TEST_F(MatchThroughDrops, AMemberAwayWhenTheMatchEndsSeesTheEndOnceItRejoins) {
  RejoinMember& a = Client("A");
  RejoinMember& b = Client("B");
  Host(a);
  Join(b, a);
  cluster.Steps(20);
  SetLink(b, 1.0);
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).IsReconnecting(); }));
  // Set straight on the master's rule while B is cut off, so B cannot have heard of the end before
  // its link heals.
  a.rules.dm->SetIsMatchEnded(true);
  ASSERT_TRUE(cluster.StepUntil([&] { return M(a).IsMatchEnded(); }));
  cluster.Steps(10);
  EXPECT_FALSE(M(b).IsMatchEnded());

  SetLink(b, 0);
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).InRoom(); }));
  EXPECT_TRUE(cluster.StepUntil([&] { return M(b).IsMatchEnded(); })) << "the end came with the rejoin";
}

TEST_F(MatchThroughDrops, AMasterThatDropsHandsTheMatchOverAndComesBackAsAMember) {
  RejoinMember& a = Client("A");
  RejoinMember& b = Client("B");
  Host(a);
  Join(b, a);
  cluster.Steps(100);
  ASSERT_EQ(matchtest::Bots(*b.world).size(), 2u);

  SetLink(a, 1.0);
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(b).IsMasterClient(); }));
  EXPECT_TRUE(M(b).MasterStarted());
  // Exactly one side may drive the bots. A still has them in its world while away, but must have
  // given up ownership.
  for (game::BotEntity* bot : matchtest::Bots(*b.world))
    EXPECT_TRUE(bot->IsMine()) << "the new master drives the bots";
  for (game::BotEntity* bot : matchtest::Bots(*a.world))
    EXPECT_FALSE(bot->IsMine()) << "the one away does not";
  const float atSwitch = b.rules.dm->MatchTimeCountdown();
  cluster.Steps(100);  // 2 s under the new master
  // Two seconds pass and more than one must be gone: from 297, say, the countdown should be near
  // 295 and has to be below 296.
  EXPECT_LT(b.rules.dm->MatchTimeCountdown(), atSwitch - 1);

  SetLink(a, 0);
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(a).InRoom(); }));
  // Coming back does not return the role: B stays master, and A must not start its master side
  // again.
  EXPECT_FALSE(Net(a).IsMasterClient());
  EXPECT_TRUE(Net(b).IsMasterClient());
  cluster.Steps(60);
  EXPECT_FALSE(M(a).MasterStarted());
  // Still two, so the rejoin has not added a second copy of the bots.
  EXPECT_EQ(matchtest::Bots(*a.world).size(), 2u);
  for (game::BotEntity* bot : matchtest::Bots(*a.world)) EXPECT_FALSE(bot->IsMine());
  EXPECT_NEAR(M(a).RemainsMatchTime(), M(b).RemainsMatchTime(), 1.5f)
      << "the match clock is the new master's";
  EXPECT_EQ(M(b).Characters().size(), 4u);
  EXPECT_FALSE(M(b).IsMatchEnded());
}

}  // namespace
