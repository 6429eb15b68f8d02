// A member whose connection drops in the middle of a match comes back by itself: the room layer reads
// Reconnecting meanwhile (and the indicator says so), then the member is back under the same actor
// with its character where it was; the others saw it go inactive and return, never leave.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/ui/UIConnectionIndicator.h"
#include "network_cluster.h"

using namespace nettest;
using game::ConnectionState;
using game::SimpleNetworkManager;

namespace {

// One region ("eu", rooms kept 20 s for a member that drops, or `graceMs`) behind a name server, so
// the clients speak the current protocol and get rejoin tickets.
struct Reconnect : ::testing::Test {
  // A 20 s grace dwarfs the few hundred milliseconds that timeouts and retries take below, so the
  // slot is still held when a test heals the link. Region's server is index 0, the port SetUp
  // points the name server at.
  GameCluster cluster{Region(20000)};
  // Filled by SetUp with the index of the name server; Online passes it to AddClient, so it can be
  // used only after SetUp has run.
  size_t names = 0;

  // Static, like InMatch, CutOff and Heal, so that the ReconnectGrace tests, which don't use the
  // fixture, can build a cluster with a grace period of their own.
  static roomnet::ServerConfig Region(uint32_t graceMs) {
    roomnet::ServerConfig c = GameCluster::TestConfig();
    c.nameServer = false;
    c.regionCode = "eu";
    c.clientTimeoutMs = 300;
    c.rejoinGraceMs = graceMs;
    return c;
  }
  // Runs after the member initializers, so the region's server already exists and its port is
  // known. The server added here has both the master and game roles off and just names that port
  // as "eu".
  void SetUp() override {
    roomnet::ServerConfig n = GameCluster::TestConfig();
    n.master = false;
    n.gameServer = false;
    n.regions = {{"eu", "Europe", "127.0.0.1", cluster.port(0)}};
    names = cluster.AddServer(n);
  }

  // Brings a client into the lobby. It checks with EXPECT because gtest's ASSERT returns from a
  // void function, and this one has to return the World.
  engine::World& Online(const std::string& nick) {
    engine::World& w = cluster.AddClient(nick, 0, names);
    // Taken by reference and changed before ConnectToBestCloudServer, so the connection starts out
    // with the short limits; a copy would leave the client's settings untouched.
    auto& client = GameCluster::Net(w).settings().client;
    client.timeoutMs = 400;
    client.connectTimeoutMs = 300;
    client.reconnect.firstDelayMs = 100;
    client.reconnect.maxDelayMs = 400;
    GameCluster::Manager(w).ConnectToBestCloudServer();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); })) << nick;
    return w;
  }
  // The scene alone would not do: a member that is reconnecting keeps the match scene while it is
  // out of the room.
  static bool InMatch(engine::World& w) {
    return w.activeScene() == MATCH_SCENE && GameCluster::Client(w).InRoom();
  }
  // Host creates a room and starts at once; guest joins; both see both characters.
  void Match(engine::World& host, engine::World& guest) {
    GameCluster::Manager(host).CreateRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return InMatch(host); }));
    // The room's name is read from the host's own room, which is why the host must be in the match
    // before this line.
    GameCluster::Manager(guest).JoinRoom(GameCluster::Client(host).CurrentRoom()->name);
    // Both sides are counted because a spawn reaches each World separately: the guest may hold two
    // characters while the host still holds one.
    ASSERT_TRUE(cluster.StepUntil([&] {
      return InMatch(guest) && GameCluster::Players(guest).size() == 2 &&
             GameCluster::Players(host).size() == 2;
    }));
  }
  // Loses every packet on this client's link but closes nothing, so the drop has to be noticed
  // through silence, by the timeouts set above.
  static void CutOff(engine::World& w) {
    roomnet::FaultConfig faults;
    faults.dropRate = 1.0;
    GameCluster::Client(w).SetFaults(faults);
  }
  // Replaces the whole fault configuration with a default one, so it undoes CutOff whatever was
  // set before.
  static void Heal(engine::World& w) { GameCluster::Client(w).SetFaults(roomnet::FaultConfig{}); }
  // Finds the view in the given World, so the same actor yields a different pointer in Ann's World
  // than in Bob's. Null when that actor owns no character there.
  static engine::NetworkView* CharacterOf(engine::World& w, int32_t actor) {
    for (engine::NetworkView* v : GameCluster::Players(w)) {
      if (v->OwnerActor() == actor) return v;
    }
    return nullptr;
  }
};

TEST_F(Reconnect, ADropMidMatchReconnectsRejoinsAndTheCharacterCarriesOn) {
  engine::World& ann = Online("Ann");
  engine::World& bob = Online("Bob");
  Match(ann, bob);
  auto& mb = GameCluster::Manager(bob);
  // Read before the cut; the same number after the rejoin shows that Bob got the old slot back and
  // did not enter as a new member.
  const int32_t actor = GameCluster::Net(bob).LocalActorNumber();
  engine::NetworkView* mine = CharacterOf(bob, actor);
  ASSERT_NE(mine, nullptr);
  // Remembers this very view. A count of two characters would look the same if the old one had
  // been destroyed and another spawned, so the checks below go through this reference.
  const engine::Ref<engine::NetworkView> kept(mine);
  const auto connectedState = mb.connectionState();
  ASSERT_EQ(connectedState, ConnectionState::ConnectedToCloud);

  engine::GameObject* hud = bob.CreateObject("Hud");
  hud->AddComponent<engine::Canvas>();
  game::UIConnectionIndicator* indicator = game::UIConnectionIndicator::Create(*hud);
  cluster.Step();
  EXPECT_FALSE(indicator->Showing());

  // Declared ahead of the subscriptions: locals are destroyed in reverse order, so the handles go
  // first, while the vectors their handlers write to still exist.
  std::vector<std::string> bobHeard, annHeard;
  auto& sb = SimpleNetworkManager::Shared(bob);
  auto& sa = SimpleNetworkManager::Shared(ann);
  auto b1 = sb.onReconnecting.Subscribe([&] { bobHeard.push_back("reconnecting"); });
  auto b2 = sb.onRejoinedRoom.Subscribe([&] { bobHeard.push_back("rejoined"); });
  // This and the error handler below are here to prove silence: an entry from either breaks the
  // exact comparison of bobHeard.
  auto b3 = sb.onLeftRoom.Subscribe([&] { bobHeard.push_back("left"); });
  auto b4 = sb.onConnectionError.Subscribe([&](engine::DisconnectCause) { bobHeard.push_back("error"); });
  // The actor number goes into the text, so an event about the wrong member fails the comparison
  // as well.
  auto a1 = sa.onPlayerInactive.Subscribe([&](const engine::NetworkPlayer& p) {
    annHeard.push_back("inactive " + std::to_string(p.actorNumber));
  });
  auto a2 = sa.onPlayerActive.Subscribe(
      [&](const engine::NetworkPlayer& p) { annHeard.push_back("active " + std::to_string(p.actorNumber)); });
  auto a3 = sa.onPlayerDisconnected.Subscribe(
      [&](const engine::NetworkPlayer& p) { annHeard.push_back("left " + std::to_string(p.actorNumber)); });

  CutOff(bob);
  ASSERT_TRUE(cluster.StepUntil([&] { return mb.connectionState() == ConnectionState::Reconnecting; }));
  EXPECT_TRUE(mb.isReconnecting());
  EXPECT_TRUE(indicator->Showing()) << "shown from the frame the drop is noticed";
  cluster.Step();
  EXPECT_TRUE(indicator->Showing());
  EXPECT_EQ(indicator->label->text, "Reconnecting…");
  // The match stays on screen: same scene, same characters, its own still its own.
  EXPECT_EQ(bob.activeScene(), MATCH_SCENE);
  EXPECT_EQ(GameCluster::Players(bob).size(), 2u);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(kept->IsMine());
  // Ann learns of the drop from the server, which keeps its own time, so Bob's state says nothing
  // about when she hears of it.
  ASSERT_TRUE(cluster.StepUntil([&] { return !annHeard.empty(); }));
  // Comparing the whole list also rules out a leave: if Bob is actor 2, it must be exactly
  // "inactive 2", with no "left 2" beside it.
  EXPECT_EQ(annHeard, (std::vector<std::string>{"inactive " + std::to_string(actor)}));
  EXPECT_EQ(GameCluster::Players(ann).size(), 2u) << "the character of a member who dropped stays";

  Heal(bob);
  // "reconnecting" was recorded at the cut, so the second entry is the outcome. An error or a
  // leave would end the wait too and then fail the comparison at once.
  ASSERT_TRUE(cluster.StepUntil([&] { return bobHeard.size() == 2; }));
  EXPECT_EQ(bobHeard, (std::vector<std::string>{"reconnecting", "rejoined"}));
  EXPECT_EQ(mb.connectionState(), connectedState);
  EXPECT_EQ(GameCluster::Net(bob).LocalActorNumber(), actor);
  EXPECT_TRUE(kept) << "the character was kept, not spawned again";
  // Pointer equality: the view now found under Bob's actor is the one held since before the drop.
  EXPECT_EQ(CharacterOf(bob, actor), kept.Get());
  EXPECT_EQ(GameCluster::Players(bob).size(), 2u);
  cluster.Step();
  EXPECT_FALSE(indicator->Showing());
  ASSERT_TRUE(cluster.StepUntil([&] { return annHeard.size() == 2; }));
  EXPECT_EQ(annHeard[1], "active " + std::to_string(actor));

  // It carries on: where its owner moves it is where the others see it.
  kept->gameObject().transform().SetPosition({4, 0, 7});
  // Ann's own copy of Bob's character; only the network can move it to where Bob put his.
  engine::NetworkView* seen = CharacterOf(ann, actor);
  ASSERT_NE(seen, nullptr);
  // The target lies sqrt(16 + 49), about 8.06, from the origin and start points lie 10 out, so a
  // character still standing on its start point cannot meet this. The 0.1 leaves room for an
  // inexact arrival.
  ASSERT_TRUE(cluster.StepUntil([&] {
    return engine::Distance(seen->gameObject().transform().position(), {4, 0, 7}) < 0.1f;
  }));
  // Ten more frames give a late event time to show up before the count is taken.
  cluster.Steps(10);
  EXPECT_EQ(annHeard.size(), 2u) << "never a leave";
}

// Ann creates the room and so leads it first. The test follows the master role to Bob and checks
// that her return does not take it back.
TEST_F(Reconnect, AMasterThatDropsHandsOverAndComesBackAsAMember) {
  engine::World& ann = Online("Ann");
  engine::World& bob = Online("Bob");
  Match(ann, bob);
  auto& na = GameCluster::Net(ann);
  auto& nb = GameCluster::Net(bob);
  ASSERT_TRUE(na.IsMasterClient());
  std::vector<int32_t> annSawMasters;
  auto sub = SimpleNetworkManager::Shared(ann).onMasterClientSwitched.Subscribe(
      [&](const engine::NetworkPlayer& p) { annSawMasters.push_back(p.actorNumber); });

  CutOff(ann);
  // The two halves come from different places: Ann notices her own silence, while Bob is made
  // master through the server. Both must hold before the property is set.
  ASSERT_TRUE(cluster.StepUntil([&] { return na.IsReconnecting() && nb.IsMasterClient(); }));
  EXPECT_FALSE(na.IsMasterClient()) << "away from the room, it leads nothing";
  // The room goes on under its new master.
  GameCluster::Manager(bob).SetRoomProperty("round", int32_t{2}, true);
  // Lets the property go out while Ann is still cut off, so she can learn of it only by coming
  // back.
  cluster.Steps(5);

  Heal(ann);
  ASSERT_TRUE(cluster.StepUntil([&] { return na.InRoom(); }));
  EXPECT_FALSE(na.IsMasterClient());
  EXPECT_TRUE(nb.IsMasterClient());
  // Exactly one switch, to Bob. A second entry would mean the role had moved again when Ann
  // returned.
  EXPECT_EQ(annSawMasters, (std::vector<int32_t>{nb.LocalActorNumber()}));
  // The fallback is 0, so reading 2 shows that the rejoin brought the change made in her absence.
  EXPECT_EQ(GameCluster::Manager(ann).GetRoomProperty<int32_t>("round", 0), 2);
  EXPECT_EQ(GameCluster::Players(ann).size(), 2u);
  EXPECT_EQ(ann.activeScene(), MATCH_SCENE);
}

// Builds its own cluster for a 600 ms grace. Bob's link is never healed, so the failure has to be
// reached without any answer from the server.
TEST(ReconnectGrace, PastTheGracePeriodTheMemberGivesUpAndGoesBackToTheMenu) {
  GameCluster cluster(Reconnect::Region(600));
  roomnet::ServerConfig n = GameCluster::TestConfig();
  n.master = false;
  n.gameServer = false;
  n.regions = {{"eu", "Europe", "127.0.0.1", cluster.port(0)}};
  const size_t names = cluster.AddServer(n);
  // The return type is spelled out because a lambda would otherwise deduce World by value and drop
  // the reference.
  auto online = [&](const std::string& nick) -> engine::World& {
    engine::World& w = cluster.AddClient(nick, 0, names);
    auto& client = GameCluster::Net(w).settings().client;
    client.timeoutMs = 400;
    client.connectTimeoutMs = 300;
    GameCluster::Manager(w).ConnectToBestCloudServer();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); })) << nick;
    return w;
  };
  engine::World& ann = online("Ann");
  engine::World& bob = online("Bob");
  GameCluster::Manager(ann).CreateRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return Reconnect::InMatch(ann); }));
  GameCluster::Manager(bob).JoinRoom(GameCluster::Client(ann).CurrentRoom()->name);
  ASSERT_TRUE(cluster.StepUntil([&] { return Reconnect::InMatch(bob); }));
  const int32_t actor = GameCluster::Net(bob).LocalActorNumber();

  std::vector<std::string> heard;
  auto& sb = SimpleNetworkManager::Shared(bob);
  auto s1 = sb.onRejoinFailed.Subscribe([&](uint16_t, const std::string& why) { heard.push_back(why); });
  auto s2 = sb.onConnectionError.Subscribe(
      [&](engine::DisconnectCause c) { heard.push_back(engine::DisconnectCauseName(c)); });
  // Counts leaves of Bob's actor alone, so another member's leave could not satisfy the wait at
  // the end.
  int annLeft = 0;
  auto s3 = SimpleNetworkManager::Shared(ann).onPlayerDisconnected.Subscribe(
      [&](const engine::NetworkPlayer& p) { annLeft += p.actorNumber == actor ? 1 : 0; });

  Reconnect::CutOff(bob);
  // Two entries are expected in a fixed order: first why the rejoin failed, then the connection
  // error.
  ASSERT_TRUE(cluster.StepUntil([&] { return heard.size() == 2; }));
  EXPECT_NE(heard[0].find("grace period"), std::string::npos) << heard[0];
  // The error carries the cause of the original drop, the silence, and not the failed rejoin.
  EXPECT_EQ(heard[1], "ClientTimeout");
  ASSERT_TRUE(cluster.StepUntil([&] { return bob.activeScene() == MENU_SCENE; }));
  EXPECT_EQ(GameCluster::Manager(bob).connectionState(), ConnectionState::Idle);
  EXPECT_TRUE(GameCluster::Players(bob).empty());
  // Ann's side ends later, on the server's clock: 300 ms of silence until the drop is noticed,
  // then 600 ms of grace, so roughly 900 ms after Bob's last word.
  ASSERT_TRUE(cluster.StepUntil([&] { return annLeft == 1; }));
  EXPECT_EQ(GameCluster::Players(ann).size(), 1u) << "its character went with it";
}

// The room's grace period runs from when the server noticed the drop, which may be as late as its own
// silence limit after the member's: a member whose goodbye the server missed keeps trying past the grace
// period counted from its own drop, and gets its slot back.
TEST(ReconnectGrace, AttemptsGoOnPastTheGraceFromTheDropWhileTheRoomMayStillHoldTheSlot) {
  using Clock = std::chrono::steady_clock;
  // Rough timeline from the cut: the server goes deaf at 1.7 s and Bob drops at 2.0 s, so his own
  // count of the grace ends at 4.0 s. The server notices by about 4.7 s and holds the slot until
  // about 6.7 s. Bob heals at 4.6 s, between the two ends.
  constexpr auto GRACE = std::chrono::milliseconds(2000);
  roomnet::ServerConfig region = Reconnect::Region(static_cast<uint32_t>(GRACE.count()));
  region.clientTimeoutMs = 3000;  // the server notices a silent member this long after its last word
  GameCluster cluster(region);
  roomnet::ServerConfig n = GameCluster::TestConfig();
  n.master = false;
  n.gameServer = false;
  n.regions = {{"eu", "Europe", "127.0.0.1", cluster.port(0)}};
  const size_t names = cluster.AddServer(n);
  auto online = [&](const std::string& nick) -> engine::World& {
    engine::World& w = cluster.AddClient(nick, 0, names);
    auto& client = GameCluster::Net(w).settings().client;
    // Below the server's 3000 ms, so Bob gives up on the link while the server still counts him as
    // present.
    client.timeoutMs = 2000;
    client.connectTimeoutMs = 300;
    client.reconnect.firstDelayMs = 100;
    client.reconnect.maxDelayMs = 300;
    GameCluster::Manager(w).ConnectToBestCloudServer();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); })) << nick;
    return w;
  };
  engine::World& ann = online("Ann");
  engine::World& bob = online("Bob");
  GameCluster::Manager(ann).CreateRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return Reconnect::InMatch(ann); }));
  GameCluster::Manager(bob).JoinRoom(GameCluster::Client(ann).CurrentRoom()->name);
  ASSERT_TRUE(cluster.StepUntil([&] { return Reconnect::InMatch(bob); }));
  const int32_t actor = GameCluster::Net(bob).LocalActorNumber();
  std::vector<std::string> failures;
  auto failed = SimpleNetworkManager::Shared(bob).onRejoinFailed.Subscribe(
      [&](uint16_t, const std::string& why) { failures.push_back(why); });

  // Bob hears nothing; the server is deaf while Bob gives up on its link, so it misses Bob's goodbye.
  Reconnect::CutOff(bob);
  const auto cut = Clock::now();
  // Wall-clock time, since the timeouts are in real milliseconds. Stopping at 1700 leaves about
  // 300 ms to deafen the server before Bob's limit of 2000.
  ASSERT_TRUE(
      cluster.StepUntil([&] { return Clock::now() - cut > std::chrono::milliseconds(1700); }, 100000, 3));
  roomnet::FaultConfig deaf;
  deaf.dropRate = 1.0;
  // This deafens the server to Ann as well, but for only about 0.4 s, well under both silence
  // limits, so she stays in the room.
  cluster.server(0).SetFaults(deaf);
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Net(bob).IsReconnecting(); }, 100000, 3));
  const auto dropped = Clock::now();
  // Keeps the server deaf a little longer, so a goodbye sent as Bob drops is lost too.
  cluster.StepUntil([&] { return Clock::now() - dropped > std::chrono::milliseconds(100); });
  cluster.server(0).SetFaults(roomnet::FaultConfig{});

  // Past the grace period counted from Bob's own drop, well before the room lets the slot go.
  ASSERT_TRUE(cluster.StepUntil(
      [&] { return Clock::now() - dropped > GRACE + std::chrono::milliseconds(600); }, 100000, 5));
  // Still trying 2.6 s after the drop, although the grace is 2.0 s. The message checks for an
  // empty list because Bob could have stopped without reporting a failure.
  ASSERT_TRUE(GameCluster::Net(bob).IsReconnecting()) << (failures.empty() ? "" : failures.front());
  Reconnect::Heal(bob);
  // A refusal ends the wait as well, so the test fails at once with its reason and doesn't run out
  // the limit.
  ASSERT_TRUE(
      cluster.StepUntil([&] { return GameCluster::Client(bob).InRoom() || !failures.empty(); }, 100000, 5));
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(GameCluster::Net(bob).LocalActorNumber(), actor);
}

}  // namespace
