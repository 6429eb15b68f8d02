#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

int CountLogs(const Cluster& cluster, const std::string& text) {
  int n = 0;
  for (const std::string& line : cluster.logs) n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

TEST(CapacityTest, OverItsCycleBudgetTheServerRefusesNewRoomsAndMembersButKeepsItsRooms) {
  Cluster cluster;
  Client& ann = cluster.Creator("Ann", "arena");
  Client& bob = cluster.Joiner("Bob", "arena");
  const int32_t view = ann.Instantiate("Bot", {}, {}).value_or(0);
  ASSERT_NE(view, 0);
  Client& cat = cluster.Connected("Cat");
  Client& dan = cluster.Connected("Dan");

  // Any measured cost is over a budget this small once a window of services has been measured.
  cluster.server().SetCycleBudget(1e-9);
  cluster.PumpFor(250);
  ASSERT_GT(cluster.server().Stats().serviceLoad, 0.0);

  ASSERT_TRUE(cat.JoinRoom("arena"));
  ASSERT_TRUE(dan.CreateRoom("second", {}));
  Recorder& catEvents = cluster.EventsOf(cat);
  Recorder& danEvents = cluster.EventsOf(dan);
  ASSERT_TRUE(
      cluster.Pump([&] { return catEvents.Has("JoinRoomFailed") && danEvents.Has("CreateRoomFailed"); }));
  EXPECT_EQ(catEvents.failures.back().code, static_cast<uint16_t>(RoomError::ServerFull));
  EXPECT_EQ(danEvents.failures.back().code, static_cast<uint16_t>(RoomError::ServerFull));
  EXPECT_FALSE(cat.InRoom());
  EXPECT_FALSE(dan.InRoom());
  EXPECT_EQ(cluster.server().Stats().capacityRefusals, 2u);
  // One line for the stretch of refusals, not one per refusal.
  EXPECT_EQ(CountLogs(cluster, "refusing new rooms and members"), 1);

  // Those already in rooms are served as before.
  ASSERT_TRUE(ann.SendRpc(view, "RpcStillHere", RpcTarget::Others, {Value(int32_t{7})}));
  Recorder& bobEvents = cluster.EventsOf(bob);
  ASSERT_TRUE(cluster.Pump([&] { return bobEvents.Has("Rpc RpcStillHere"); }));
  EXPECT_TRUE(ann.InRoom());
  EXPECT_TRUE(bob.InRoom());

  cluster.server().SetCycleBudget(0.85);
  ASSERT_TRUE(cat.JoinRoom("arena"));
  ASSERT_TRUE(cluster.Pump([&] { return cat.InRoom(); }));
  EXPECT_EQ(CountLogs(cluster, "admitting new rooms and members again"), 1);
  EXPECT_EQ(CountLogs(cluster, "refusing new rooms and members"), 1);
}

TEST(CapacityTest, StatisticsReportTheCoalescingIntervalInUse) {
  struct Case {
    uint32_t quiet, widest, expected;
  };
  for (const Case& c : std::vector<Case>{{0, 40, 0}, {10, 40, 10}, {25, 25, 25}}) {
    ServerConfig config = Cluster::TestConfig();
    config.flushIntervalMs = c.quiet;
    config.maxFlushIntervalMs = c.widest;
    Cluster cluster(config);
    cluster.Connected("Eve");
    cluster.PumpFor(150);
    // A test's few clients leave the server quiet, so it keeps its quiet interval.
    EXPECT_EQ(cluster.server().Stats().flushIntervalMs, c.expected) << c.quiet << "-" << c.widest;
  }
}

}  // namespace
}  // namespace roomnet::testing
