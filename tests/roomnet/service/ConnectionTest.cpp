/*
 * Runs clients against servers started in the same process, over the loopback address, and checks
 * how a connection begins and which DisconnectCause the client reports when it ends. A test
 * usually changes one setting, starts the connection, then pumps the cluster until the client's
 * recorder or state shows the outcome, since nothing advances unless it is serviced. Where one
 * side has to fall silent, the test services the other side by hand or pauses a client instead.
 * Timeouts are shortened to a few hundred milliseconds and kept below the limit of the wait around
 * them, so the expected cause arrives before the wait gives up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

TEST(ConnectionTest, AClientConnectsToTheMasterWithItsIdentity) {
  Cluster cluster;
  Client& a = cluster.Connected("Ann");
  EXPECT_TRUE(cluster.EventsOf(a).Has("ConnectedToMaster"));
  EXPECT_EQ(a.CurrentRegion(), "local");
  EXPECT_EQ(a.UserId(), "user-Ann");
  EXPECT_TRUE(cluster.LogsContain("user \"user-Ann\" nickname \"Ann\""));
}

// The server's choice of id is left open: the test asks only that it is not empty once the client
// is connected.
TEST(ConnectionTest, AClientWithoutUserIdGetsOneFromTheServer) {
  Cluster cluster;
  ClientSettings s = Cluster::Settings("Bob");
  s.userId.clear();
  Client& b = cluster.Connected("Bob", s);
  EXPECT_FALSE(b.UserId().empty());
}

TEST(ConnectionTest, HandshakeAcceptsTheCurrentAndLegacyProtocolsOnly) {
  struct Case {
    uint16_t version;
    std::string appId;
    std::optional<DisconnectCause> refusal;
  };
  // Each refused row is wrong in one respect only. The foreign appId comes with the current
  // version, so InvalidAuthentication can only be about the appId, and the bad versions come with
  // the accepted appId.
  const std::vector<Case> cases = {
      {PROTOCOL_VERSION, "arena", std::nullopt},
      {LEGACY_PROTOCOL_VERSION, "arena", std::nullopt},
      {PROTOCOL_VERSION + 1, "arena", DisconnectCause::InvalidProtocolVersion},
      {0, "arena", DisconnectCause::InvalidProtocolVersion},
      {PROTOCOL_VERSION, "another-game", DisconnectCause::InvalidAuthentication},
  };
  Cluster cluster;
  for (const Case& c : cases) {
    // The version alone would not tell the rows apart, because PROTOCOL_VERSION appears with two
    // appIds, so both go into the names.
    ClientSettings s = Cluster::Settings("v" + std::to_string(c.version) + c.appId);
    s.protocolVersion = c.version;
    s.appId = c.appId;
    Client& client = cluster.AddClient("p" + std::to_string(c.version) + c.appId, s);
    ASSERT_TRUE(client.ConnectToMaster("127.0.0.1", cluster.port()));
    Recorder& r = cluster.EventsOf(client);
    // Waits for either outcome, so a row that ends the wrong way fails on the expectation below,
    // which names the version, and not on a timeout.
    ASSERT_TRUE(cluster.Pump([&] { return r.Has("ConnectedToMaster") || r.disconnected; }));
    if (c.refusal) {
      // Compares optional with optional: a client that was wrongly accepted holds no cause and
      // fails here without an empty value being read.
      EXPECT_EQ(r.disconnected, c.refusal) << "version " << c.version << " app " << c.appId;
      EXPECT_EQ(client.State(), ClientState::Disconnected);
    } else {
      EXPECT_TRUE(r.Has("ConnectedToMaster")) << "version " << c.version;
    }
  }
}

TEST(ConnectionTest, AnUnreachableServerEndsWithExceptionOnConnect) {
  // A port nobody listens on: take one from a transport that is closed again.
  uint16_t deadPort;
  {
    // The port has to be read inside this block, because the transport gives it up when the block
    // ends.
    Transport t;
    TransportOptions o;
    o.listen = true;
    ASSERT_TRUE(t.Open(o, nullptr));
    deadPort = t.Port();
  }
  Cluster cluster;
  ClientSettings s = Cluster::Settings("Cat");
  // Well inside the 3000 ms wait below, so the client gives up by itself before the pump does.
  s.connectTimeoutMs = 300;
  Client& c = cluster.AddClient("Cat", s);
  ASSERT_TRUE(c.ConnectToMaster("127.0.0.1", deadPort));
  Recorder& r = cluster.EventsOf(c);
  ASSERT_TRUE(cluster.Pump([&] { return r.disconnected.has_value(); }, 3000));
  EXPECT_EQ(*r.disconnected, DisconnectCause::ExceptionOnConnect);
}

// Loss can take every acknowledgement of the server's answer to a connection request; the server then
// forgets the half-open connection, while the client, which got the answer, takes its link for up and
// would wait out its whole silence limit for a welcome that never comes. It notices that the server
// acknowledges nothing it sends and starts the link again.
TEST(ConnectionTest, AHandshakeTheServerLetGoOfIsStartedAgainAndConnects) {
  ServerConfig config = Cluster::TestConfig();
  // Shorter than the client's 500 ms below, so the server has normally dropped the half-open
  // connection before the client starts its link again.
  config.pendingConnectTimeoutMs = 200;
  Cluster cluster(config);
  ClientSettings s = Cluster::Settings("Ann");
  // The order of the limits matters: 200 ms until the server forgets, 500 ms until the client
  // restarts, 5000 ms until it would time out. The last is longer than the 3000 ms wait for the
  // connection, so a client that merely sat out its silence limit would fail the test.
  s.unansweredLinkMs = 500;
  s.timeoutMs = 5000;  // what the client would wait without starting again
  std::vector<std::string> lines;
  s.debugLog = [&](const std::string& line) { lines.push_back(line); };
  Client& a = cluster.AddClient("Ann", s);
  Server& server = cluster.server();
  // From here the two sides are serviced separately. The client gets a single Service to send its
  // request and none while the server answers, so it cannot acknowledge the answer yet.
  ASSERT_TRUE(a.ConnectToMaster("127.0.0.1", cluster.port()));
  // The request reaches the server, which answers it...
  a.Service();
  const auto answered = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < answered) server.Service(5);
  // ...and hears nothing more until it has forgotten the half-open connection.
  FaultConfig deaf;
  deaf.dropRate = 1.0;
  // Must come before the Pump below, which services the client too: the client then reads the
  // waiting answer and takes the link for up, while what it sends back is lost.
  server.SetFaults(deaf);
  ASSERT_TRUE(cluster.Pump([&] { return server.Stats().handshakesExpired > 0; }, 2000));
  // Lifted only once the expiry has been counted. Any earlier and the first handshake could still
  // complete, and the restart would not be exercised.
  server.SetFaults(FaultConfig{});
  Recorder& r = cluster.EventsOf(a);
  ASSERT_TRUE(
      cluster.Pump([&] { return a.State() == ClientState::ConnectedToMaster || r.disconnected; }, 3000))
      << "still " << StateName(a.State());
  EXPECT_EQ(a.State(), ClientState::ConnectedToMaster);
  EXPECT_FALSE(r.disconnected);
  // Connecting alone would not show how it came about, so the progress lines are searched for one
  // that holds both phrases.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("acknowledged nothing") != std::string::npos &&
           l.find("starting it again") != std::string::npos;
  })) << "the restart is told in the client's progress lines";
}

TEST(ConnectionTest, AFullServerRefusesWithServerFull) {
  ServerConfig config = Cluster::TestConfig();
  config.maxClients = 1;
  Cluster cluster(config);
  cluster.Connected("First");
  Client& second = cluster.AddClient("Second");
  // The call itself succeeds even though the only place is taken: the refusal arrives later as a
  // disconnect cause, without ConnectedToMaster being raised first.
  ASSERT_TRUE(second.ConnectToMaster("127.0.0.1", cluster.port()));
  Recorder& r = cluster.EventsOf(second);
  ASSERT_TRUE(cluster.Pump([&] { return r.disconnected.has_value(); }));
  EXPECT_EQ(*r.disconnected, DisconnectCause::ServerFull);
  EXPECT_FALSE(r.Has("ConnectedToMaster"));
}

TEST(ConnectionTest, AClientLimitBeyondWhatOnePortHoldsIsNamedAtStart) {
  struct Case {
    uint32_t maxClients;
    bool warned;
  };
  // 4031 and 4032 are the two sides of the bound: the first starts without the warning, the second
  // with it. Each row builds its own cluster, so a warning logged for one row cannot be found by
  // another.
  for (const Case& c : std::vector<Case>{{4000, false}, {4031, false}, {4032, true}, {5000, true}}) {
    ServerConfig config = Cluster::TestConfig();
    config.maxClients = c.maxClients;
    Cluster cluster(config);
    EXPECT_EQ(cluster.LogsContain("clients is more than one port holds"), c.warned) << c.maxClients;
    // Below the limit the server still takes clients.
    cluster.Connected("First");
  }
}

TEST(ConnectionTest, DisconnectingByRequestRaisesDisconnectByClientLogicAndTheRoomSeesTheLeave) {
  Cluster cluster;
  Client& a = cluster.Creator("Ann", "r");
  Client& b = cluster.Joiner("Bob", "r");
  // Taken before Disconnect, because afterwards Bob has no current room, and Ann's PlayerLeft
  // event is matched by this number.
  const int32_t bob = b.LocalActorNumber();
  b.Disconnect();
  Recorder& rb = cluster.EventsOf(b);
  ASSERT_TRUE(cluster.Pump([&] { return rb.disconnected.has_value(); }));
  EXPECT_EQ(*rb.disconnected, DisconnectCause::DisconnectByClientLogic);
  EXPECT_EQ(b.State(), ClientState::Disconnected);
  EXPECT_EQ(b.CurrentRoom(), nullptr);
  Recorder& ra = cluster.EventsOf(a);
  ASSERT_TRUE(cluster.Pump([&] { return ra.Has("PlayerLeft " + std::to_string(bob)); }));
  EXPECT_EQ(a.CurrentRoom()->PlayerCount(), 1);
}

TEST(ConnectionTest, ASilentClientIsDroppedAndTheOthersSeeItLeave) {
  ServerConfig config = Cluster::TestConfig();
  // At a ping every 50 ms, about six pings fit into this limit, so a late one does not cost Ann
  // her place while Bob's silence still shows quickly.
  config.clientTimeoutMs = 300;
  config.rejoinGraceMs = 0;  // no slot kept for a member that drops
  Cluster cluster(config);
  // Clients keep themselves heard with pings well inside the server's limit.
  ClientSettings annSettings = Cluster::Settings("Ann"), bobSettings = Cluster::Settings("Bob");
  annSettings.pingIntervalMs = bobSettings.pingIntervalMs = 50;
  Client& a = cluster.Connected("Ann", annSettings);
  a.CreateRoom("r", {});
  ASSERT_TRUE(cluster.Pump([&] { return a.InRoom(); }));
  Client& b = cluster.Connected("Bob", bobSettings);
  b.JoinRoom("r");
  ASSERT_TRUE(cluster.Pump([&] { return b.InRoom(); }));
  const int32_t bob = b.LocalActorNumber();
  cluster.SetPaused(b, true);  // Bob's application hangs: it stops servicing
  Recorder& ra = cluster.EventsOf(a);
  ASSERT_TRUE(cluster.Pump([&] { return ra.Has("PlayerLeft " + std::to_string(bob)); }, 3000));
  EXPECT_TRUE(cluster.LogsContain("ServerTimeout"));
  EXPECT_TRUE(a.InRoom()) << "a member that keeps talking stays";
  cluster.SetPaused(b, false);
  Recorder& rb = cluster.EventsOf(b);
  // Bob also heard nothing while paused, yet the cause expected once he runs again is the server's
  // ServerTimeout and not his own ClientTimeout.
  ASSERT_TRUE(cluster.Pump([&] { return rb.disconnected.has_value(); }, 5000));
  EXPECT_EQ(*rb.disconnected, DisconnectCause::ServerTimeout);
}

TEST(ConnectionTest, AClientThatHearsNothingFromTheServerTimesOut) {
  Cluster cluster;
  ClientSettings s = Cluster::Settings("Ann");
  s.timeoutMs = 300;
  Client& a = cluster.Connected("Ann", s);
  Recorder& r = cluster.EventsOf(a);
  // Only the client is serviced: the server has gone silent.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Written by hand because Pump would service the server as well. The deadline keeps a client
  // that never times out from hanging the test, and the ASSERT after the loop turns that case into
  // a failure.
  while (!r.disconnected && std::chrono::steady_clock::now() < deadline) {
    a.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(r.disconnected.has_value());
  EXPECT_EQ(*r.disconnected, DisconnectCause::ClientTimeout);
}

TEST(ConnectionTest, StoppingTheServerTellsClientsServerShutdown) {
  Cluster cluster;
  Client& a = cluster.Connected("Ann");
  cluster.server().Stop();
  Recorder& r = cluster.EventsOf(a);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Only the client is serviced after Stop. ServerShutdown shows that it was told, since a client
  // left to notice the silence would report ClientTimeout.
  while (!r.disconnected && std::chrono::steady_clock::now() < deadline) {
    a.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(r.disconnected.has_value());
  EXPECT_EQ(*r.disconnected, DisconnectCause::ServerShutdown);
}

TEST(ConnectionTest, PingMeasuresARoundTrip) {
  ClientSettings s = Cluster::Settings("Ann");
  s.pingIntervalMs = 20;
  Cluster cluster;
  Client& a = cluster.Connected("Ann", s);
  // A negative round trip stands for not measured yet, so the wait ends with the first
  // measurement. The short ping interval brings that about soon.
  EXPECT_TRUE(cluster.Pump([&] { return a.RoundTripMs() >= 0; }));
  EXPECT_LT(a.RoundTripMs(), 200);
}

}  // namespace
}  // namespace roomnet::testing
