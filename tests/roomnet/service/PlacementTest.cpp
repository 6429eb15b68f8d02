/*
 * Tests a master that hosts no rooms and hands them to separate game servers linked by a shared
 * secret. Game servers register with the master and report their load at short intervals, and the
 * master uses those reports for placing rooms and for the lobby list. Clients start at the master,
 * are sent on to a game server for the room, and return to the master when they leave or are
 * refused. Since reports lag behind events, the tests pump until the master has caught up.
 */
#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

constexpr const char* SECRET = "test-link-secret";

// A master with its own room hosting switched off, so a room can exist only on a registered game
// server. The 20 ms report interval keeps the waits short: PumpFor(60) spans about three reports.
ServerConfig MasterOnly() {
  ServerConfig c = Cluster::TestConfig();
  c.gameServer = false;
  c.gameServerSecret = SECRET;
  c.gameServerReportIntervalMs = 20;
  return c;
}

// The counterpart of MasterOnly: the name server and master roles are off, and the link goes to
// the given port on this machine. The secret is a parameter so that a test can pass one that
// doesn't match.
ServerConfig GameServerOf(uint16_t masterPort, const std::string& secret = SECRET) {
  ServerConfig c = Cluster::TestConfig();
  c.nameServer = false;
  c.master = false;
  c.masterHost = "127.0.0.1";
  c.masterPort = masterPort;
  c.gameServerSecret = secret;
  c.gameServerReportIntervalMs = 20;
  return c;
}

// A master that hosts no rooms itself, fronting two game-server processes.
struct Region {
  Region() : cluster(MasterOnly()) {
    gs1 = &cluster.AddServer(GameServerOf(cluster.port()));
    gs2 = &cluster.AddServer(GameServerOf(cluster.port()));
    // Both servers must be registered before a test creates a room, since without any the master
    // answers NoGameServer. This is EXPECT because a fatal gtest assertion cannot be used in a
    // constructor.
    EXPECT_TRUE(cluster.Pump([&] { return cluster.server().Stats().registeredGameServers == 2; }));
  }
  Cluster cluster;
  Server* gs1;
  Server* gs2;
};

TEST(PlacementTest, NewRoomsGoToTheLeastLoadedGameServerAndJoinsFollowThem) {
  Region region;
  Cluster& cluster = region.cluster;
  Client& viewer = cluster.Connected("Viewer");
  viewer.JoinLobby();
  Client& a = cluster.Creator("A", "room-a");
  // Either server may take the first room, so the test checks the sum and does not assume which
  // one is chosen.
  ASSERT_TRUE(cluster.Pump([&] { return region.gs1->Stats().rooms + region.gs2->Stats().rooms == 1; }));
  EXPECT_EQ(a.State(), ClientState::Joined);
  EXPECT_TRUE(cluster.EventsOf(a).Has("CreatedRoom"));
  // Wait for the load report so the second placement sees the first.
  cluster.PumpFor(60);
  Client& b = cluster.Creator("B", "room-b");
  ASSERT_TRUE(cluster.Pump([&] { return region.gs1->Stats().rooms == 1 && region.gs2->Stats().rooms == 1; }))
      << "each game server holds one room";
  EXPECT_TRUE(b.InRoom());

  Client& c = cluster.Joiner("C", "room-a");
  EXPECT_EQ(c.CurrentRoom()->PlayerCount(), 2);
  ASSERT_TRUE(cluster.Pump([&] { return cluster.EventsOf(a).Has("PlayerEntered 2"); }));
  // The viewer sits in the master's lobby, so a player count of 2 can reach it only after the game
  // server has reported C's join. The size test comes first so that at() is not called before both
  // rooms are listed.
  ASSERT_TRUE(cluster.Pump(
      [&] { return viewer.RoomList().size() == 2 && viewer.RoomList().at("room-a").playerCount == 2; }));
  EXPECT_EQ(cluster.server().Stats().rooms, 0u) << "the master itself hosts nothing";

  // Leaving a room on a game server brings the client back to its master.
  a.LeaveRoom();
  Recorder& ra = cluster.EventsOf(a);
  ASSERT_TRUE(
      cluster.Pump([&] { return ra.Has("LeftRoom") && a.State() == ClientState::ConnectedToMaster; }));
  EXPECT_EQ(ra.Count("ConnectedToMaster"), 2);
  // C becoming master shows that the game server has dealt with A's departure, so room-a has
  // settled before A looks for a room again.
  ASSERT_TRUE(cluster.Pump([&] { return c.IsMasterClient(); }));
  ASSERT_TRUE(a.JoinRandomRoom());
  ASSERT_TRUE(cluster.Pump([&] { return a.InRoom(); }));
  EXPECT_EQ(a.CurrentRoom()->name, "room-a") << "the oldest room with space";
}

TEST(PlacementTest, PasswordsAndCapacityAreCheckedOnTheGameServer) {
  Region region;
  Cluster& cluster = region.cluster;
  RoomOptions options;
  options.password = "pw";
  options.maxPlayers = 2;
  cluster.Creator("Host", "locked", options);
  Client& wrong = cluster.Connected("Wrong");
  wrong.JoinRoom("locked", "nope");
  Recorder& rw = cluster.EventsOf(wrong);
  // A refusal on the game server also sends the client back, so the wait covers both the event and
  // the return to the master.
  ASSERT_TRUE(cluster.Pump(
      [&] { return rw.Has("JoinRoomFailed") && wrong.State() == ClientState::ConnectedToMaster; }));
  EXPECT_EQ(rw.failures[0].code, static_cast<uint16_t>(RoomError::WrongPassword));
  // The refused client took no seat: the host and this one fill the two places, and the third
  // client below meets a full room.
  Client& right = cluster.Joiner("Right", "locked", "pw");
  EXPECT_TRUE(right.InRoom());
  cluster.PumpFor(60);  // the full room is reported to the master
  Client& third = cluster.Connected("Third");
  third.JoinRoom("locked", "pw");
  Recorder& rt = cluster.EventsOf(third);
  ASSERT_TRUE(cluster.Pump([&] { return rt.Has("JoinRoomFailed"); }));
  EXPECT_EQ(rt.failures[0].code, static_cast<uint16_t>(RoomError::RoomFull));
}

TEST(PlacementTest, AGameServerWithAWrongSecretIsNotRegistered) {
  Cluster cluster(MasterOnly());
  cluster.AddServer(GameServerOf(cluster.port(), "guess"));
  // The count of registered servers starts at zero, so checking it straight away would prove
  // nothing. The log line shows that the attempt was made and turned down.
  ASSERT_TRUE(cluster.Pump([&] { return cluster.LogsContain("InvalidAuthentication"); }));
  EXPECT_EQ(cluster.server().Stats().registeredGameServers, 0u);
  EXPECT_FALSE(cluster.LogsContain("guess")) << "secrets are not logged";
  Client& a = cluster.Connected("A");
  a.CreateRoom("r", {});
  Recorder& r = cluster.EventsOf(a);
  ASSERT_TRUE(cluster.Pump([&] { return r.Has("CreateRoomFailed"); }));
  // The master doesn't fall back to hosting the room itself; with no server registered, creation
  // is refused.
  EXPECT_EQ(r.failures[0].code, static_cast<uint16_t>(RoomError::NoGameServer));
}

TEST(PlacementTest, AGameServerAdmitsOnlyClientsTheMasterSent) {
  Region region;
  Cluster& cluster = region.cluster;
  cluster.Creator("Host", "room");
  // The room lives on one of the two servers. Trying both covers a ticket check where the named
  // room exists and where it doesn't, and both must answer InvalidTicket, not RoomNotFound.
  for (uint16_t port : {cluster.PortOf(1), cluster.PortOf(2)}) {
    RawPeer raw(port, "sneaky");
    ASSERT_TRUE(cluster.Pump([&] {
      // This peer is built here and not through AddRawPeer, so the test services it itself on each
      // pass.
      raw.Service();
      return raw.Last<Welcome>() != nullptr;
    }));
    JoinRoom join;
    join.name = "room";
    join.ticket = "0123456789abcdef0123456789abcdef";
    raw.Send(join);
    CreateRoom create;
    create.name = "mine";
    raw.Send(create);
    ASSERT_TRUE(cluster.Pump([&] {
      raw.Service();
      // One refusal for the join with a made-up ticket and one for the create that carries none.
      return raw.Count<Refused>() == 2;
    }));
    for (const AnyMessage& m : raw.messages) {
      if (auto* r = std::get_if<Refused>(&m)) {
        EXPECT_EQ(r->code, static_cast<uint16_t>(RoomError::InvalidTicket));
      }
    }
    EXPECT_EQ(raw.Last<RoomJoined>(), nullptr);
  }
}

TEST(PlacementTest, WhenAGameServerGoesItsRoomsLeaveTheLobby) {
  Region region;
  Cluster& cluster = region.cluster;
  cluster.Creator("Host", "doomed");
  Client& viewer = cluster.Connected("Viewer");
  viewer.JoinLobby();
  ASSERT_TRUE(cluster.Pump([&] { return viewer.RoomList().count("doomed"); }));
  // Placement decides which server got the room, so the one to stop is picked by its room count.
  Server* host = region.gs1->Stats().rooms == 1 ? region.gs1 : region.gs2;
  host->Stop();
  // The viewer stays connected to the master, which has to withdraw the stopped server's room from
  // the list.
  ASSERT_TRUE(cluster.Pump([&] { return viewer.RoomList().empty(); }));
  EXPECT_EQ(cluster.server().Stats().registeredGameServers, 1u);
}

}  // namespace
}  // namespace roomnet::testing
