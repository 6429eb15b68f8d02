/*
 * Checks what a client in the lobby is shown about rooms, and what the server's statistics count.
 * Host clients create rooms and change them, the change travels through the master, and the
 * viewer's RoomList and recorded updates are compared with it. Changes arrive some time after the
 * call that made them, so nearly every step is followed by a pump until the viewer has seen it; a
 * later step may rely on the earlier one having arrived.
 */
#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

// The properties hold everything the room knows, while lobbyKeys names the ones the lobby may see.
// Tests put a key in the first and leave it out of the second to check that it stays private.
RoomOptions Listed(Table properties, std::vector<std::string> lobbyKeys) {
  RoomOptions o;
  o.maxPlayers = 4;
  o.customProperties = std::move(properties);
  o.lobbyKeys = std::move(lobbyKeys);
  return o;
}

TEST(LobbyTest, JoiningTheLobbyListsTheOpenVisibleRoomsWithOnlyTheirLobbyKeys) {
  Cluster cluster;
  cluster.Creator("Host", "arena-1", Listed({{"S", Value("Map")}, {"secretNote", Value("x")}}, {"S"}));
  RoomOptions hidden;
  hidden.isVisible = false;
  cluster.Creator("Hider", "hidden", hidden);
  RoomOptions closed;
  closed.isOpen = false;
  cluster.Creator("Closer", "closed", closed);

  Client& viewer = cluster.Connected("Viewer");
  ASSERT_TRUE(viewer.JoinLobby());
  Recorder& r = cluster.EventsOf(viewer);
  ASSERT_TRUE(cluster.Pump([&] { return r.Has("RoomListUpdate"); }));
  EXPECT_TRUE(viewer.InLobby());
  // A size of one covers the hidden and the closed room together: each differs from a listed room
  // in a single flag.
  ASSERT_EQ(viewer.RoomList().size(), 1u);
  const RoomInfo& info = viewer.RoomList().at("arena-1");
  EXPECT_EQ(info.playerCount, 1);
  EXPECT_EQ(info.maxPlayers, 4);
  EXPECT_TRUE(info.isOpen);
  EXPECT_EQ(info.properties, (Table{{"S", Value("Map")}}))
      << "only what the master published as lobby-visible";
}

TEST(LobbyTest, LobbyMembersSeeRoomsComeChangeAndGo) {
  Cluster cluster;
  Client& viewer = cluster.Connected("Viewer");
  ASSERT_TRUE(viewer.JoinLobby());
  Recorder& r = cluster.EventsOf(viewer);
  // The viewer has to be in the lobby before the room exists, so that the room reaches it as a
  // change and not as part of the first list.
  ASSERT_TRUE(cluster.Pump([&] { return viewer.InLobby(); }));

  Client& host = cluster.Creator("Host", "room", Listed({{"St", Value(uint8_t{0})}}, {"St"}));
  ASSERT_TRUE(cluster.Pump([&] { return viewer.RoomList().count("room") == 1; }));

  cluster.Joiner("Guest", "room");
  // Calling at() is sound only because the wait above has already seen the room in the list; it
  // throws for a missing name.
  ASSERT_TRUE(cluster.Pump([&] { return viewer.RoomList().at("room").playerCount == 2; }));

  // Both keys go out in one call, and the wait compares the whole table, so it would not end if
  // "unlisted" were published too.
  host.SetRoomProperties({{"St", Value(uint8_t{1})}, {"unlisted", Value(int32_t{5})}});
  ASSERT_TRUE(cluster.Pump([&] {
    return viewer.RoomList().at("room").properties == Table{{"St", Value(uint8_t{1})}};
  }));

  // Closing removes it from the list; the update names it with its flag.
  host.SetRoomOpen(false);
  ASSERT_TRUE(cluster.Pump([&] { return viewer.RoomList().count("room") == 0; }));
  // Read before the next Pump, which may append further updates.
  const std::vector<RoomInfo>& last = r.roomUpdates.back();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_FALSE(last[0].isOpen);

  host.SetRoomOpen(true);
  ASSERT_TRUE(cluster.Pump([&] { return viewer.RoomList().count("room") == 1; }));
  host.SetRoomVisible(false);
  ASSERT_TRUE(cluster.Pump([&] { return viewer.RoomList().count("room") == 0; }));
  EXPECT_FALSE(r.roomUpdates.back()[0].isVisible);
}

TEST(LobbyTest, ARoomClosesWhenItsLastMemberLeavesAndTheLobbySeesItRemoved) {
  Cluster cluster;
  Client& viewer = cluster.Connected("Viewer");
  viewer.JoinLobby();
  Client& host = cluster.Creator("Host", "short-lived");
  ASSERT_TRUE(cluster.Pump([&] { return viewer.RoomList().count("short-lived") == 1; }));
  ASSERT_TRUE(host.LeaveRoom());
  Recorder& rh = cluster.EventsOf(host);
  // Both conditions are needed, as the host's return and the viewer's update reach different
  // clients and may come in either order.
  ASSERT_TRUE(cluster.Pump([&] { return rh.Has("LeftRoom") && viewer.RoomList().empty(); }));
  EXPECT_TRUE(cluster.EventsOf(viewer).roomUpdates.back()[0].removed);
  EXPECT_TRUE(cluster.LogsContain("room closed \"short-lived\""));
  // After leaving, the client is back on the master and may use the name again.
  EXPECT_EQ(host.State(), ClientState::ConnectedToMaster);
  EXPECT_TRUE(rh.Has("ConnectedToMaster"));
  ASSERT_TRUE(host.CreateRoom("short-lived", {}));
  EXPECT_TRUE(cluster.Pump([&] { return host.InRoom(); }));
}

TEST(LobbyTest, EnteringARoomLeavesTheLobby) {
  Cluster cluster;
  Client& a = cluster.Connected("Ann");
  a.JoinLobby();
  ASSERT_TRUE(cluster.Pump([&] { return a.InLobby(); }));
  a.CreateRoom("r", {});
  ASSERT_TRUE(cluster.Pump([&] { return a.InRoom(); }));
  // The client never asked to leave the lobby: entering the room does it, raises LeftLobby and
  // empties the list.
  EXPECT_FALSE(a.InLobby());
  EXPECT_TRUE(cluster.EventsOf(a).Has("LeftLobby"));
  EXPECT_TRUE(a.RoomList().empty());
}

TEST(LobbyTest, StatisticsCountPlayersOnTheMasterAndInRooms) {
  ServerConfig config = Cluster::TestConfig();
  config.statisticsIntervalMs = 20;
  Cluster cluster(config);
  cluster.Creator("Host", "r1");
  cluster.Joiner("Guest", "r1");
  cluster.Creator("Solo", "r2");
  Client& idle = cluster.Connected("Idle");
  Recorder& r = cluster.EventsOf(idle);
  // Statistics come at intervals, and early ones may predate some of the joins, so the wait is for
  // the final counts: Host, Guest and Solo make three in rooms, Idle is the one on the master,
  // four in all.
  ASSERT_TRUE(cluster.Pump([&] {
    return !r.statistics.empty() && r.statistics.back().playersInRooms == 3 &&
           r.statistics.back().playersOnMaster == 1;
  }));
  const ServerStatistics& s = idle.Statistics();
  EXPECT_EQ(s.rooms, 2);
  EXPECT_EQ(s.playersOnServer, 4);
}

}  // namespace
}  // namespace roomnet::testing
