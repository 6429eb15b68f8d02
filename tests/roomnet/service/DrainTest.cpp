// A game server that is winding down, and one that learns its public address after it started.

#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

constexpr const char* DRAIN_SECRET = "drain-link-secret";

// A master that hosts no rooms itself, so a room can only land on a server added later. It shares
// its secret and its 20 ms report interval with DrainGameServer.
ServerConfig DrainMaster() {
  ServerConfig c = Cluster::TestConfig();
  c.gameServer = false;
  c.gameServerSecret = DRAIN_SECRET;
  c.gameServerReportIntervalMs = 20;
  return c;
}

// Needs the port of a master that is already running, so the cluster is built first and its port
// passed in.
ServerConfig DrainGameServer(uint16_t masterPort) {
  ServerConfig c = Cluster::TestConfig();
  c.nameServer = false;
  c.master = false;
  c.masterHost = "127.0.0.1";
  c.masterPort = masterPort;
  c.gameServerSecret = DRAIN_SECRET;
  c.gameServerReportIntervalMs = 20;
  return c;
}

TEST(DrainTest, ADrainingGameServerGetsNoNewRoomsWhileItsRoomsStayJoinable) {
  Cluster cluster(DrainMaster());
  Server& gs1 = cluster.AddServer(DrainGameServer(cluster.port()));
  ASSERT_TRUE(cluster.Pump([&] { return gs1.CanHostRooms(); }));
  Client& a = cluster.Creator("A", "old-match");
  // The room is made while gs1 is the only game server, which settles where it lives before gs2
  // joins.
  ASSERT_EQ(gs1.Stats().rooms, 1u);
  Server& gs2 = cluster.AddServer(DrainGameServer(cluster.port()));
  ASSERT_TRUE(cluster.Pump([&] { return gs2.CanHostRooms(); }));

  gs1.Drain();
  EXPECT_FALSE(gs1.CanHostRooms());
  // Drain changes gs1's own answer at once, but the master places the rooms and has to hear of it
  // first. Without this wait a new room could still be sent to gs1.
  ASSERT_TRUE(cluster.Pump([&] { return cluster.LogsContain("game server 1 is draining"); }));
  // Once the load evens out gs1 would win ties (it registered first); it still gets nothing new.
  for (const char* name : {"new-1", "new-2", "new-3"}) cluster.Creator(name, name);
  EXPECT_EQ(gs1.Stats().rooms, 1u);
  EXPECT_EQ(gs2.Stats().rooms, 3u);

  Client& b = cluster.Joiner("B", "old-match");
  EXPECT_TRUE(b.InRoom());
  a.LeaveRoom();
  b.LeaveRoom();
  ASSERT_TRUE(cluster.Pump([&] { return gs1.Stats().rooms == 0; }));
}

TEST(DrainTest, WithTheOnlyGameServerDrainingNewRoomsAreRefused) {
  Cluster cluster(DrainMaster());
  Server& gs = cluster.AddServer(DrainGameServer(cluster.port()));
  ASSERT_TRUE(cluster.Pump([&] { return gs.CanHostRooms(); }));
  gs.Drain();
  ASSERT_TRUE(cluster.Pump([&] { return cluster.LogsContain("is draining"); }));
  Client& c = cluster.Connected("C");
  ASSERT_TRUE(c.CreateRoom("late", {}));
  ASSERT_TRUE(cluster.Pump([&] { return cluster.EventsOf(c).Has("CreateRoomFailed"); }));
  // NoGameServer, not ServerFull: the master has nowhere left to place the room.
  EXPECT_EQ(cluster.EventsOf(c).failures.at(0).code, static_cast<uint16_t>(RoomError::NoGameServer));
}

TEST(DrainTest, ADrainingServerWithItsOwnMasterRefusesNewRooms) {
  Cluster cluster;
  EXPECT_TRUE(cluster.server().CanHostRooms());
  Client& a = cluster.Creator("A", "kept");
  // Master and game server are one process here, so no wait for a report is needed before the next
  // request.
  cluster.server().Drain();
  EXPECT_FALSE(cluster.server().CanHostRooms());
  Client& c = cluster.Connected("C");
  ASSERT_TRUE(c.CreateRoom("late", {}));
  ASSERT_TRUE(cluster.Pump([&] { return cluster.EventsOf(c).Has("CreateRoomFailed"); }));
  Client& b = cluster.Joiner("B", "kept");
  EXPECT_TRUE(b.InRoom());
  EXPECT_TRUE(a.InRoom());
}

TEST(DrainTest, AGameServerAwaitingItsPublicAddressRegistersOnlyUnderIt) {
  Cluster cluster(DrainMaster());
  ServerConfig config = DrainGameServer(cluster.port());
  config.awaitPublicAddress = true;
  Server& gs = cluster.AddServer(config);
  // Ten report intervals of 20 ms, so a server that was going to register without its address
  // would have done so by now.
  cluster.PumpFor(200);
  EXPECT_EQ(cluster.server().Stats().registeredGameServers, 0u);
  EXPECT_FALSE(gs.CanHostRooms());

  // Clients must be sent where they reach it: here the same loopback port, named explicitly.
  gs.SetPublicAddress("127.0.0.1", cluster.PortOf(1));
  // Port 1 is the added game server, port 0 being the cluster's own. Hosting becomes possible only
  // after the master has taken the registration, hence the wait.
  ASSERT_TRUE(cluster.Pump([&] { return gs.CanHostRooms(); }));
  EXPECT_TRUE(cluster.LogsContain("serving \"127.0.0.1\":" + std::to_string(cluster.PortOf(1))));
  Client& a = cluster.Creator("A", "reached");
  EXPECT_TRUE(a.InRoom());
  EXPECT_EQ(gs.Stats().rooms, 1u);
}

}  // namespace
}  // namespace roomnet::testing
