// Connections through the room manager: regions, disconnect causes, leaving, the master's app pausing,
// offline play and room passwords.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "network_cluster.h"

using namespace nettest;
using game::SimpleNetworkManager;

namespace {

// Room and scene change at different moments, so both are required: a client can be in the room
// while the match scene is still to be loaded.
bool InMatch(engine::World& w) {
  return w.activeScene() == MATCH_SCENE && GameCluster::Client(w).InRoom();
}

// Two regions and a name server that lists them: "eu" (its master reports itself as "eu/*") answers
// at once, "us" answers every packet 40 ms late, so "eu" is the best region.
struct Regions : ::testing::Test {
  // The European master is the cluster's first server, which is why `eu` is fixed at 0. The other
  // two indices are known only after SetUp.
  GameCluster cluster{Europe()};
  const size_t eu = 0;
  size_t us = 0, names = 0;

  static roomnet::ServerConfig Europe() {
    roomnet::ServerConfig c = GameCluster::TestConfig();
    // The name server role is switched off on both masters, so the region list can come only from
    // the third server.
    c.nameServer = false;
    c.regionCode = "eu/*";
    return c;
  }
  // The order matters: the region list contains the ports of both masters, and a port is known
  // only once its server has started. The name server is therefore added last.
  void SetUp() override {
    roomnet::ServerConfig u = GameCluster::TestConfig();
    u.nameServer = false;
    u.regionCode = "us";
    u.faults.delayMs = 40;
    us = cluster.AddServer(u);
    roomnet::ServerConfig n = GameCluster::TestConfig();
    n.master = false;
    n.gameServer = false;
    n.regions = {{"eu", "Europe", "127.0.0.1", cluster.port(eu)},
                 {"us", "America", "127.0.0.1", cluster.port(us)}};
    names = cluster.AddServer(n);
  }
  engine::World& Client(const std::string& nick) { return cluster.AddClient(nick, eu, names); }
};

TEST_F(Regions, TheBestRegionIsSavedWithoutItsWildcard) {
  engine::World& w = Client("Traveller");
  auto& m = GameCluster::Manager(w);
  std::vector<std::string> connected;
  auto sub = SimpleNetworkManager::Shared(w).onConnectedToMaster.Subscribe(
      [&] { connected.push_back(GameCluster::Client(w).CurrentRegion()); });
  // Nothing saved yet: the saved-region path takes the best region.
  m.ConnectToSavedCloudServer();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); }));
  EXPECT_EQ(connected, (std::vector<std::string>{"eu/*"}));
  EXPECT_EQ(w.Service<engine::Preferences>().GetString("SAVE_SELECTED_REGION"), "eu");
  EXPECT_TRUE(m.isConnectedToBestRegion());
  EXPECT_EQ(SimpleNetworkManager::Shared(w).enabledRegions.size(), 2u);
}

TEST_F(Regions, AChosenRegionIsReachedThroughTheBestRegion) {
  engine::World& w = Client("Traveller");
  auto& m = GameCluster::Manager(w);
  std::vector<std::string> connected;
  auto sub = SimpleNetworkManager::Shared(w).onConnectedToMaster.Subscribe(
      [&] { connected.push_back(GameCluster::Client(w).CurrentRegion()); });
  m.region = "us";
  m.ConnectToRegion();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); }));
  // Two master connections are recorded: first the best region, then the chosen one. The
  // preference must hold the final region and not the one passed through.
  EXPECT_EQ(connected, (std::vector<std::string>{"eu/*", "us"}));
  EXPECT_EQ(w.Service<engine::Preferences>().GetString("SAVE_SELECTED_REGION"), "us");

  // Next time the saved region is used directly.
  m.Disconnect();
  ASSERT_TRUE(cluster.StepUntil(
      [&] { return GameCluster::Client(w).State() == roomnet::ClientState::Disconnected; }));
  connected.clear();
  // With the manager's own region emptied, "us" can come only from the saved preference. It is
  // checked before any step, so the call has to fill it in at once.
  m.region.clear();
  m.ConnectToSavedCloudServer();
  EXPECT_EQ(m.region, "us");
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby(); }));
  // A single entry shows that the detour through the best region is gone.
  EXPECT_EQ(connected, (std::vector<std::string>{"us"}));
}

// The master here reports the region "local". Saving it would send a later connection by saved
// region to something that is not a listed region, so the key must not exist at all.
TEST(NetworkConnection, ASelfHostedMasterIsNotSavedAsTheRegion) {
  GameCluster cluster;
  engine::World& w = cluster.InLobby("Local");
  EXPECT_EQ(GameCluster::Client(w).CurrentRegion(), "local");
  EXPECT_FALSE(w.Service<engine::Preferences>().HasKey("SAVE_SELECTED_REGION"));
  EXPECT_EQ(GameCluster::Client(w).State(), roomnet::ClientState::ConnectedToMaster);
}

// A client that leaves by itself gets onDisconnected and no error. One dropped by the server gets
// the error and no onDisconnected. Two clients are used so that the counts do not mix.
TEST(NetworkConnection, OwnDisconnectAndServerTimeOutRaiseDifferentEvents) {
  roomnet::ServerConfig config = GameCluster::TestConfig();
  config.clientTimeoutMs = 300;
  GameCluster cluster(config);
  engine::World& w = cluster.InLobby("Quitter");
  int disconnected = 0;
  std::vector<engine::DisconnectCause> errors;
  auto& shared = SimpleNetworkManager::Shared(w);
  auto s1 = shared.onDisconnected.Subscribe([&] { ++disconnected; });
  auto s2 = shared.onConnectionError.Subscribe([&](engine::DisconnectCause c) { errors.push_back(c); });

  GameCluster::Manager(w).Disconnect();
  ASSERT_TRUE(cluster.StepUntil([&] { return disconnected == 1; }));
  EXPECT_TRUE(errors.empty());

  engine::World& sleeper = cluster.InLobby("Sleeper");
  auto& sleeperShared = SimpleNetworkManager::Shared(sleeper);
  int sleeperDisconnected = 0;
  std::vector<engine::DisconnectCause> sleeperErrors;
  auto s3 = sleeperShared.onDisconnected.Subscribe([&] { ++sleeperDisconnected; });
  auto s4 = sleeperShared.onConnectionError.Subscribe(
      [&](engine::DisconnectCause c) { sleeperErrors.push_back(c); });
  // 600 ms of silence is twice the server's 300 ms limit, so the server has given the client up by
  // the time it is stepped again.
  cluster.Freeze(sleeper, 600);
  ASSERT_TRUE(cluster.StepUntil([&] { return !sleeperErrors.empty(); }));
  // The wait ends at the first error. Five more frames would reveal a second error or a late
  // onDisconnected.
  cluster.Steps(5);
  EXPECT_EQ(sleeperErrors, (std::vector<engine::DisconnectCause>{engine::DisconnectCause::ServerTimeout}));
  EXPECT_EQ(sleeperDisconnected, 0);
  EXPECT_EQ(sleeper.activeScene(), MENU_SCENE);
}

TEST(NetworkConnection, TheClientLibrarysProgressLinesGoToTheLogAtDebugLevel) {
  GameCluster cluster;
  // The capture starts before the client connects, because the welcome line is written during the
  // connection.
  engine::LogCapture log;
  cluster.InLobby("Talker");
  bool welcomed = false;
  // `welcomed` stays false if the line never appears, so the check covers both its presence and
  // its level.
  for (const auto& line : log.Lines())
    if (line.text.find("[NetworkService] welcomed by master") != std::string::npos)
      welcomed = line.level == engine::LogLevel::Debug;
  EXPECT_TRUE(welcomed);
}

// A connection's start under loss: the client notices a handshake the server has let go of and starts
// its link again, and keeps at it while the server that answered it a moment ago stays out of reach.
struct LinkRestarts : ::testing::Test {
  GameCluster cluster{Config()};
  std::vector<std::string> lines;  // the client library's progress lines
  std::vector<engine::DisconnectCause> errors;
  engine::Subscription onError;

  static roomnet::ServerConfig Config() {
    roomnet::ServerConfig c = GameCluster::TestConfig();
    // The server drops a half-open handshake after 200 ms, well before the client's 500 ms limit
    // for an unanswered link. The server has thus forgotten the attempt when the client starts it
    // again.
    c.pendingConnectTimeoutMs = 200;
    return c;
  }
  // The limits must be in place before the connection starts, so this only adds the client and
  // leaves ConnectToMaster to the test. They are staggered: 500 ms without an answer, 1500 ms for
  // connecting, 5000 ms of silence.
  engine::World& Player() {
    engine::World& w = cluster.AddClient("Starter");
    auto& client = GameCluster::Net(w).settings().client;
    client.unansweredLinkMs = 500;
    client.connectTimeoutMs = 1500;
    client.timeoutMs = 5000;  // what a start would wait without starting its link again
    client.debugLog = [this](const std::string& line) { lines.push_back(line); };
    onError = SimpleNetworkManager::Shared(w).onConnectionError.Subscribe(
        [this](engine::DisconnectCause c) { errors.push_back(c); });
    return w;
  }
  // Both fragments must be in the same line, so a reason and the restart it caused are matched
  // together. Lines are never removed, so a match stays true for later checks.
  bool Said(const std::string& a, const std::string& b = {}) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(a) != std::string::npos && l.find(b) != std::string::npos;
    });
  }
  // SetFaults is given a whole new configuration, so this also resets any other fault set before,
  // such as a delay.
  void Deaf(bool deaf) {
    roomnet::FaultConfig f;
    f.dropRate = deaf ? 1.0 : 0.0;
    cluster.server().SetFaults(f);
  }
};

// The server hears the request and answers it, then nothing more: it forgets the half-open handshake,
// the link started again cannot come up while the server hears nothing, and once it hears again the
// next start gets through.
TEST_F(LinkRestarts, ARestartedLinkThatDoesNotComeUpIsStartedAgain) {
  engine::World& w = Player();
  GameCluster::Manager(w).ConnectToMaster();
  // One step is enough because the servers are serviced again after the client's frame. The server
  // must go deaf only after this, or it would never have a handshake to let expire.
  cluster.Step();  // the request goes out and the server answers it
  Deaf(true);
  ASSERT_TRUE(cluster.StepUntil([&] { return cluster.server().Stats().handshakesExpired > 0; }));
  // Here and below, an error also ends the wait. The test then fails on the checks that follow
  // instead of running into the time limit.
  ASSERT_TRUE(cluster.StepUntil([&] { return Said("no link to master") || !errors.empty(); }));
  Deaf(false);
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(w).InLobby() || !errors.empty(); }));
  EXPECT_TRUE(GameCluster::Client(w).InLobby());
  // The streamed text is evaluated only when the check fails, and then `errors` has an element, so
  // front() is valid.
  EXPECT_TRUE(errors.empty()) << engine::DisconnectCauseName(errors.front());
  // The two messages belong to different restarts: the first link was answered and then fell
  // silent, and the second never came up.
  EXPECT_TRUE(Said("acknowledged nothing", "starting it again"));
  EXPECT_TRUE(Said("no link to master", "starting it again"));
}

// The server acknowledges the client's first packets and then nothing at all (its welcome held back,
// and then deaf): the client does not wait out its whole silence limit for the welcome.
TEST_F(LinkRestarts, ALinkTheServerStopsAcknowledgingBeforeItsWelcomeIsStartedAgain) {
  engine::World& w = Player();
  roomnet::FaultConfig late;
  // A delay of one minute is far longer than the waits in this test, so the welcome stays held
  // back while the link itself can come up.
  late.delayMs = 60000;
  cluster.server().SetFaults(late);
  GameCluster::Manager(w).ConnectToMaster();
  ASSERT_TRUE(cluster.StepUntil([&] { return Said("link to master", "up after"); }));
  cluster.Steps(20);  // what the client sends meanwhile is acknowledged
  // The deaf setting starts from the delayed one, so the welcome stays held back while incoming
  // packets are dropped as well.
  roomnet::FaultConfig deaf = late;
  deaf.dropRate = 1.0;
  cluster.server().SetFaults(deaf);
  // The 4 s limit lies below the client's 5 s silence limit. A client that merely waited that
  // limit out would fail here.
  ASSERT_TRUE(
      cluster.StepUntil([&] { return Said("acknowledged nothing of") || !errors.empty(); }, 20000, 4));
  // A default configuration lifts both the delay and the loss, so the next start can get through.
  cluster.server().SetFaults(roomnet::FaultConfig{});
  ASSERT_TRUE(
      cluster.StepUntil([&] { return GameCluster::Client(w).InLobby() || !errors.empty(); }, 20000, 4));
  EXPECT_TRUE(GameCluster::Client(w).InLobby());
  EXPECT_TRUE(errors.empty()) << engine::DisconnectCauseName(errors.front());
  EXPECT_TRUE(Said("acknowledged nothing of", "starting it again"));
}

TEST(NetworkConnection, LeavingARoomReturnsToTheOfflineScene) {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  auto& mb = GameCluster::Manager(b);
  GameCluster::Manager(a).CreateRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return InMatch(a); }));
  // B must have received the room list before it joins, because the later check that the list is
  // emptied needs something to empty.
  ASSERT_TRUE(cluster.StepUntil([&] { return !SimpleNetworkManager::Shared(b).rooms.empty(); }));
  mb.JoinRoom(GameCluster::Client(a).CurrentRoom()->name);
  ASSERT_TRUE(cluster.StepUntil([&] { return InMatch(b) && GameCluster::Players(b).size() == 2; }));
  mb.SetRoomProperty("k", int32_t{1});

  int left = 0;
  // The empty list is checked inside the callback because it is a passing state. By the time a
  // wait outside returned, the lobby could have filled it again.
  auto sub = SimpleNetworkManager::Shared(b).onLeftRoom.Subscribe([&] {
    ++left;
    // Not yet refilled: the lobby's next update brings the list back.
    EXPECT_TRUE(SimpleNetworkManager::Shared(b).rooms.empty());
  });
  mb.LeaveRoom();
  // The event and the scene change need not fall in the same frame, so both are awaited before the
  // manager's state is checked.
  ASSERT_TRUE(cluster.StepUntil([&] { return left == 1 && b.activeScene() == MENU_SCENE; }));
  EXPECT_FALSE(mb.onlineSceneLoaded);
  EXPECT_FALSE(mb.isMatchMaking);
  EXPECT_TRUE(mb.roomData.empty());
  EXPECT_TRUE(GameCluster::Players(b).empty());
  // The departure has to reach A as well, where B's character disappears and A's own remains.
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Players(a).size() == 1; }));
  // Back in the lobby, the room list comes back.
  ASSERT_TRUE(cluster.StepUntil([&] { return SimpleNetworkManager::Shared(b).rooms.size() == 1; }));
}

// C joins before B although B was created first. The expected successor therefore follows from the
// order of joining and not from the order in which the clients were made.
TEST(NetworkConnection, APausedMasterHandsAuthorityToTheNextMember) {
  GameCluster cluster;
  engine::World& a = cluster.InLobby("A");
  engine::World& b = cluster.InLobby("B");
  engine::World& c = cluster.InLobby("C");
  GameCluster::Manager(a).CreateWaitingRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).InRoom(); }));

  // Alone, the master keeps it.
  a.NotifyApplicationPause(true);
  // Ten frames give a handover time to happen, so that keeping the role is a real result.
  cluster.Steps(10);
  EXPECT_TRUE(GameCluster::Client(a).IsMasterClient());

  const std::string name = GameCluster::Client(a).CurrentRoom()->name;
  GameCluster::Manager(c).JoinRoom(name);
  // Waiting for the member count before B joins fixes C as the second member and B as the third.
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).CurrentRoom()->PlayerCount() == 2; }));
  GameCluster::Manager(b).JoinRoom(name);
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(a).CurrentRoom()->PlayerCount() == 3; }));

  std::vector<std::string> switched;
  auto sub = SimpleNetworkManager::Shared(b).onMasterClientSwitched.Subscribe(
      [&](const engine::NetworkPlayer& p) { switched.push_back(p.nickname); });
  // A is told of a pause again, this time with other members present. The same notification that
  // changed nothing above must now give the role away.
  a.NotifyApplicationPause(true);
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(c).IsMasterClient(); }));
  EXPECT_EQ(switched, (std::vector<std::string>{"C"})) << "the next member in the room's order";
  // The new master publishes itself as the host once the queue interval has passed.
  auto& mc = GameCluster::Manager(c);
  // The property is read through B, so it must have travelled from C through the server and not
  // just been set locally.
  ASSERT_TRUE(cluster.StepUntil([&] {
    return roomnet::TableGet(GameCluster::Client(b).CurrentRoom()->properties, "P").AsString() == "C";
  }));
  EXPECT_EQ(roomnet::TableGet(GameCluster::Client(b).CurrentRoom()->properties, "Id").AsString(),
            GameCluster::Client(c).UserId());
  EXPECT_EQ(mc.GetRoomProperty<std::string>("P", ""), "C");
}

TEST(NetworkConnection, OfflinePlayIsAOneMemberRoomThatIsPlaying) {
  GameCluster cluster;
  engine::World& w = cluster.AddClient("Solo");
  auto& m = GameCluster::Manager(w);
  int lobby = 0;
  auto sub = SimpleNetworkManager::Shared(w).onJoinedLobby.Subscribe([&] { ++lobby; });
  m.PlayOffline();
  // Checked without a step in between: the lobby event is raised inside PlayOffline itself.
  // Creating the room is just as immediate below, while loading the match scene takes frames.
  EXPECT_EQ(lobby, 1);
  EXPECT_FALSE(GameCluster::Net(w).OfflineMode()) << "offline mode waits for a game to be created";
  m.CreateRoom();
  EXPECT_TRUE(GameCluster::Client(w).InRoom());
  ASSERT_TRUE(cluster.StepUntil([&] { return InMatch(w) && GameCluster::Players(w).size() == 1; }));
  EXPECT_EQ(GameCluster::Client(w).CurrentRoom()->PlayerCount(), 1);
  EXPECT_EQ(m.GetRoomState(), game::RoomState::Playing);
  EXPECT_TRUE(GameCluster::Players(w)[0]->IsMine());
  // No packet may have left the client, although a server is running and the manager knows its
  // address.
  EXPECT_EQ(GameCluster::Client(w).Traffic().packetsSent, 0u);

  int disconnected = 0;
  auto sub2 = SimpleNetworkManager::Shared(w).onDisconnected.Subscribe([&] { ++disconnected; });
  m.LeaveRoom();
  // Leaving the offline room ends the whole session: it raises onDisconnected, and offline mode is
  // off again afterwards.
  ASSERT_TRUE(cluster.StepUntil([&] { return disconnected == 1 && w.activeScene() == MENU_SCENE; }));
  EXPECT_FALSE(GameCluster::Net(w).OfflineMode());
  EXPECT_TRUE(GameCluster::Players(w).empty());
}

// With nobody to wait for, the matchmaking flag is already false when the call returns, and the
// match follows directly.
TEST(NetworkConnection, OfflineMatchmakingStartsAtOnce) {
  GameCluster cluster;
  engine::World& w = cluster.AddClient("Solo");
  auto& m = GameCluster::Manager(w);
  m.PlayOffline();
  m.StartMatchMaking();
  EXPECT_FALSE(m.isMatchMaking);
  ASSERT_TRUE(cluster.StepUntil([&] { return InMatch(w) && GameCluster::Players(w).size() == 1; }));
}

TEST(NetworkConnection, RoomPasswordsAreCheckedByTheServerAndNeverListed) {
  GameCluster cluster;
  engine::World& host = cluster.InLobby("Host");
  engine::World& guest = cluster.InLobby("Guest");
  auto& mh = GameCluster::Manager(host);
  // The password is set before the room is created, so the room has it from the start and is never
  // listed as open.
  mh.roomPassword = "open sesame";
  mh.CreateWaitingRoom();
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(host).InRoom(); }));
  const std::string name = GameCluster::Client(host).CurrentRoom()->name;
  ASSERT_TRUE(cluster.StepUntil([&] { return SimpleNetworkManager::Shared(guest).rooms.count(name) == 1; }));
  const auto& entry = SimpleNetworkManager::Shared(guest).rooms.at(name);
  // The guest sees a fixed marker in place of the password. That is enough to tell that one is
  // needed, and the loop below searches the text of all listed properties for the real one.
  EXPECT_EQ(entry.roomPassword, SimpleNetworkManager::ROOM_PASSWORD_MARKER);
  EXPECT_TRUE(entry.hasPassword());
  for (const auto& [key, value] : entry.fullProperties) {
    EXPECT_EQ(value.ToString().find("open sesame"), std::string::npos) << key;
  }

  auto& mg = GameCluster::Manager(guest);
  std::vector<uint16_t> errors;
  int wrongPassword = 0;
  auto s1 = SimpleNetworkManager::Shared(guest).onRoomConnectError.Subscribe(
      [&](uint16_t code, const std::string&) { errors.push_back(code); });
  auto s2 = SimpleNetworkManager::Shared(guest).onWrongRoomPassword.Subscribe([&] { ++wrongPassword; });
  mg.JoinRoom(name, "guess");
  ASSERT_TRUE(cluster.StepUntil([&] { return wrongPassword == 1; }));
  // A wrong password raises two events: the general room error with its code, and the dedicated
  // one. This first entry is also why the random join below waits for a size of 2.
  EXPECT_EQ(errors, (std::vector<uint16_t>{static_cast<uint16_t>(roomnet::RoomError::WrongPassword)}));
  // A random join never enters a room with a password.
  mg.JoinRandomRoom();
  // The locked room is the only one on this server, so a random join has nothing to enter and must
  // fail with an error.
  ASSERT_TRUE(cluster.StepUntil([&] { return errors.size() == 2; }));
  EXPECT_FALSE(GameCluster::Client(guest).InRoom());

  mg.JoinRoom(name, "open sesame");
  ASSERT_TRUE(cluster.StepUntil([&] { return GameCluster::Client(guest).InRoom(); }));

  // Taking the password away clears the marker and lets anyone in.
  mh.SetRoomPassword("");
  // The guest is already a member and reads the property from its own copy of the room, so the
  // change has to reach it through the server. The host's own flag is checked after that.
  ASSERT_TRUE(cluster.StepUntil([&] {
    return roomnet::TableGet(GameCluster::Client(guest).CurrentRoom()->properties, "RP")
        .AsString("?")
        .empty();
  }));
  EXPECT_FALSE(GameCluster::Client(host).CurrentRoom()->hasPassword);
}

}  // namespace
