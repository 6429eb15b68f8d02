// Players of a self-hosted arena-server (the lobby's server address, `arena --connect`): a drop in a
// room reconnects and rejoins as it does on a cloud region, a rejoin the server refuses ends on the
// menu with the server's reason in the error dialog, and an address that cannot be reached says so.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/platform/Window.h"
#include "engine/ui/Text.h"
#include "game/network/SimpleStartPoint.h"
#include "game/ui/UIMessageDialog.h"
#include "game/ui/UINetworkClientError.h"
#include "game/ui/UINetworking.h"
#include "network_cluster.h"

using namespace nettest;
using game::ConnectionState;
using game::SimpleNetworkManager;

namespace {

std::string DrawnText(const engine::Text& text) {
  std::string out;
  for (const auto& run : text.Runs()) out += run.text;
  return out;
}

// One server with every role, as `arena-server` runs by default; members that drop are noticed fast.
struct SelfHosted : ::testing::Test {
  GameCluster cluster{Config(20000)};

  static roomnet::ServerConfig Config(uint32_t graceMs) {
    roomnet::ServerConfig c = GameCluster::TestConfig();
    c.clientTimeoutMs = 300;
    c.rejoinGraceMs = graceMs;
    return c;
  }
  // A player on the shipped Lobby scene connected to the self-hosted master, as the lobby's server
  // address does it.
  static engine::World& Player(GameCluster& cluster, const std::string& nickname, uint32_t timeoutMs = 400) {
    engine::World& w = cluster.AddClient(nickname);
    w.Service<engine::Window>().SetSize(1280, 720);
    EXPECT_TRUE(w.LoadScene("Lobby"));
    cluster.Steps(2);
    GameCluster::Manager(w).offlineScene.sceneName = "Lobby";
    auto& client = GameCluster::Net(w).settings().client;
    client.timeoutMs = timeoutMs;
    client.connectTimeoutMs = 300;
    client.reconnect.firstDelayMs = 100;
    client.reconnect.maxDelayMs = 300;
    GameCluster::Manager(w).ConnectToMaster();
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); })) << nickname;
    return w;
  }
  static bool InMatch(engine::World& w) {
    return w.activeScene() == MATCH_SCENE && GameCluster::Client(w).InRoom();
  }
  // Host creates a room and starts at once; guest joins it.
  static void Match(GameCluster& cluster, engine::World& host, engine::World& guest) {
    GameCluster::Manager(host).CreateRoom();
    ASSERT_TRUE(cluster.StepUntil([&] { return InMatch(host); }));
    GameCluster::Manager(guest).JoinRoom(GameCluster::Client(host).CurrentRoom()->name);
    ASSERT_TRUE(cluster.StepUntil([&] { return InMatch(guest) && GameCluster::Players(host).size() == 2; }));
  }
  // The fault switch: nothing the server sends arrives, and what the client sends waits on its way
  // for `delayMs` (long enough, and the server hears nothing from it either).
  static void CutOff(engine::World& w, uint32_t delayMs = 0) {
    roomnet::FaultConfig faults;
    faults.dropRate = 1.0;
    faults.delayMs = delayMs;
    GameCluster::Client(w).SetFaults(faults);
  }
  static void Heal(engine::World& w) { GameCluster::Client(w).SetFaults(roomnet::FaultConfig{}); }
};

TEST_F(SelfHosted, ADropInARoomOfASelfHostedServerReconnectsAndRejoinsUnderTheSameActor) {
  engine::World& ann = Player(cluster, "Ann");
  engine::World& bob = Player(cluster, "Bob");
  ASSERT_EQ(GameCluster::Manager(bob).connectionState(), ConnectionState::ConnectedToSelfHosted);
  Match(cluster, ann, bob);
  const int32_t actor = GameCluster::Net(bob).LocalActorNumber();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Players(bob).size() == 2; }));
  engine::NetworkView* mine = nullptr;
  for (engine::NetworkView* v : GameCluster::Players(bob))
    if (v->OwnerActor() == actor) mine = v;
  ASSERT_NE(mine, nullptr);
  const engine::Ref<engine::NetworkView> kept(mine);

  std::vector<std::string> heard;
  auto& sb = SimpleNetworkManager::Shared(bob);
  auto s1 = sb.onReconnecting.Subscribe([&] { heard.push_back("reconnecting"); });
  auto s2 = sb.onRejoinedRoom.Subscribe([&] { heard.push_back("rejoined"); });
  auto s3 = sb.onConnectionError.Subscribe([&](engine::DisconnectCause) { heard.push_back("error"); });
  int annSawLeave = 0;
  auto s4 = SimpleNetworkManager::Shared(ann).onPlayerDisconnected.Subscribe(
      [&](const engine::NetworkPlayer& p) { annSawLeave += p.actorNumber == actor ? 1 : 0; });

  CutOff(bob);
  ASSERT_TRUE(cluster.StepUntil(
      [&] { return GameCluster::Manager(bob).connectionState() == ConnectionState::Reconnecting; }));
  EXPECT_EQ(bob.activeScene(), MATCH_SCENE) << "the match stays on screen meanwhile";
  Heal(bob);
  ASSERT_TRUE(cluster.StepUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (std::vector<std::string>{"reconnecting", "rejoined"}));
  EXPECT_EQ(GameCluster::Manager(bob).connectionState(), ConnectionState::ConnectedToSelfHosted);
  EXPECT_EQ(GameCluster::Net(bob).LocalActorNumber(), actor);
  EXPECT_TRUE(kept) << "its character was kept";
  EXPECT_TRUE(InMatch(bob));
  cluster.Steps(20);
  EXPECT_EQ(annSawLeave, 0) << "the others saw it away and back, never leaving";
}

// The server refuses the rejoin: its slot was given up before the client came back (here the server
// noticed the silence long before the client did, and its grace period ran out first). The client
// stops reconnecting with the server's reason, goes back to the menu and the error dialog says why.
TEST(SelfHostedRefusal, ARejoinTheServerRefusesEndsOnTheMenuWithTheServersReasonShown) {
  GameCluster cluster(SelfHosted::Config(1000));
  engine::World& ann = SelfHosted::Player(cluster, "Ann");
  // Bob hears the silence only after 2.5 s; the server notices his after 0.3 s and keeps the slot 1 s.
  engine::World& bob = SelfHosted::Player(cluster, "Bob", 2500);
  SelfHosted::Match(cluster, ann, bob);
  auto& mb = GameCluster::Manager(bob);
  std::vector<std::string> failures;
  auto s1 = SimpleNetworkManager::Shared(bob).onRejoinFailed.Subscribe(
      [&](uint16_t code, const std::string& why) { failures.push_back(std::to_string(code) + " " + why); });
  auto* errors = bob.FindObjectOfType<game::UINetworkClientError>(true);
  ASSERT_NE(errors, nullptr) << "the Lobby scene holds the error dialog";

  SelfHosted::CutOff(bob, 60000);
  ASSERT_TRUE(
      cluster.StepUntil([&] { return mb.connectionState() == ConnectionState::Reconnecting; }, 20000, 6));
  SelfHosted::Heal(bob);
  ASSERT_TRUE(cluster.StepUntil([&] { return !failures.empty(); }, 20000, 6));
  EXPECT_EQ(failures.front(), std::to_string(static_cast<int>(roomnet::RoomError::InvalidTicket)) +
                                  " rejoin ticket expired: the grace period is over");
  ASSERT_TRUE(cluster.StepUntil([&] { return bob.activeScene() == "Lobby"; }));
  EXPECT_EQ(mb.connectionState(), ConnectionState::Idle);
  EXPECT_FALSE(mb.isReconnecting());
  EXPECT_FALSE(GameCluster::Client(bob).InRoom());
  EXPECT_EQ(GameCluster::Client(bob).CurrentRoom(), nullptr);
  ASSERT_TRUE(errors->messageDialog->IsVisible());
  const std::string shown = DrawnText(*errors->messageDialog->textMessage);
  EXPECT_NE(shown.find("rejoin ticket expired: the grace period is over"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Client Timeout"), std::string::npos) << "the reason stays, not the drop's cause";
  // The menu's lobby is usable again: connecting anew works.
  mb.ConnectToMaster();
  EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(bob).InLobby(); }));
}

TEST(SelfHostedAddress, AHostNameThatDoesNotResolveRaisesTheConnectionErrorAtOnce) {
  GameCluster cluster;
  engine::World& w = cluster.AddClient("Ann");
  w.Service<engine::Window>().SetSize(1280, 720);
  ASSERT_TRUE(w.LoadScene("Lobby"));
  cluster.Steps(2);
  auto& m = GameCluster::Manager(w);
  std::vector<std::string> heard;
  auto& shared = SimpleNetworkManager::Shared(w);
  auto s1 = shared.onConnectingToMaster.Subscribe([&] { heard.push_back("connecting"); });
  auto s2 = shared.onConnectionError.Subscribe(
      [&](engine::DisconnectCause c) { heard.push_back(engine::DisconnectCauseName(c)); });
  m.masterAddress = "no-such-host.invalid";
  m.masterPort = 5055;
  m.ConnectToMaster();
  EXPECT_EQ(heard, (std::vector<std::string>{"connecting", "ExceptionOnConnect"}));
  EXPECT_EQ(m.connectionState(), ConnectionState::Idle);
  cluster.Steps(2);
  auto* errors = w.FindObjectOfType<game::UINetworkClientError>(true);
  ASSERT_NE(errors, nullptr);
  ASSERT_TRUE(errors->messageDialog->IsVisible());
  EXPECT_EQ(DrawnText(*errors->messageDialog->textMessage), "Exception On Connect");
  // The address can be corrected and tried again.
  m.masterAddress = "127.0.0.1";
  m.masterPort = cluster.port();
  m.ConnectToMaster();
  EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); }));
}

}  // namespace
