#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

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

  // Wavering at the bound within the minute adds no lines; the next line counts what it held back.
  cluster.server().SetCycleBudget(1e-9);
  danEvents.Clear();
  ASSERT_TRUE(dan.CreateRoom("third", {}));
  ASSERT_TRUE(cluster.Pump([&] { return danEvents.Has("CreateRoomFailed"); }));
  EXPECT_EQ(danEvents.failures.back().code, static_cast<uint16_t>(RoomError::ServerFull));
  EXPECT_EQ(cluster.server().Stats().capacityRefusals, 3u);
  cluster.server().SetCycleBudget(0.85);
  ASSERT_TRUE(dan.CreateRoom("third", {}));
  ASSERT_TRUE(cluster.Pump([&] { return dan.InRoom(); }));
  EXPECT_EQ(CountLogs(cluster, "refusing new rooms and members"), 1);
  EXPECT_EQ(CountLogs(cluster, "admitting new rooms and members again"), 1);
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

// A server that steers by its budget: the tests' own config turns that off.
ServerConfig Governed() {
  ServerConfig config = Cluster::TestConfig();
  config.cycleBudget = ServerConfig{}.cycleBudget;
  // Waves of clients, all from the loopback address.
  config.maxConnectionsPerAddress = config.maxPendingPerAddress = 0;
  return config;
}

// Members in rooms, with the first of them holding the room.
std::vector<Client*> Members(Cluster& cluster, const std::string& room, int count) {
  std::vector<Client*> members{&cluster.Creator("m0", room)};
  for (int i = 1; i < count; ++i) members.push_back(&cluster.Joiner("m" + std::to_string(i), room));
  return members;
}

// Has each of `members` stream its own object on every round of the cluster (each client sends at
// its send rate, 20 a second).
void StreamFromEach(Cluster& cluster, const std::vector<Client*>& members) {
  std::vector<std::pair<Client*, int32_t>> views;
  for (Client* m : members) views.emplace_back(m, m->Instantiate("Bot", {}, {}).value_or(0));
  cluster.steps.push_back([views] {
    for (auto [client, view] : views) client->SendStream(view, {Value(int32_t{1})});
  });
}

// Connects `count` clients at once and has them all ask to join `room`; answers how many got in.
int JoinWave(Cluster& cluster, const std::string& prefix, int count, const std::string& room,
             std::vector<Client*>* refused = nullptr) {
  std::vector<Client*> wave;
  for (int i = 0; i < count; ++i) {
    Client& c = cluster.AddClient(prefix + std::to_string(i));
    EXPECT_TRUE(c.ConnectToMaster("127.0.0.1", cluster.port()));
    wave.push_back(&c);
  }
  EXPECT_TRUE(cluster.Pump([&] {
    return std::all_of(wave.begin(), wave.end(),
                       [](Client* c) { return c->State() == ClientState::ConnectedToMaster; });
  }));
  for (Client* c : wave) EXPECT_TRUE(c->JoinRoom(room));
  EXPECT_TRUE(cluster.Pump([&] {
    return std::all_of(wave.begin(), wave.end(),
                       [&](Client* c) { return c->InRoom() || cluster.EventsOf(*c).Has("JoinRoomFailed"); });
  }));
  int in = 0;
  for (Client* c : wave) {
    if (c->InRoom()) {
      ++in;
    } else {
      EXPECT_EQ(cluster.EventsOf(*c).failures.back().code, static_cast<uint16_t>(RoomError::ServerFull));
      if (refused) refused->push_back(c);
    }
  }
  return in;
}

TEST(CapacityTest, MembersWhoJoinedIdleAndThenStreamSetTheCostThatRefusesLaterJoinsBeforeTheBudgetIsPassed) {
  ServerConfig config = Governed();
  // Each stream weighs as if the member were one of thousands; the first ten join idle.
  config.extraStreamCostUs = 2500;
  Cluster cluster(config);
  const std::vector<Client*> streaming = Members(cluster, "match", 10);
  EXPECT_EQ(cluster.server().Stats().capacityRefusals, 0u);
  EXPECT_FALSE(cluster.server().Stats().memberCostMeasured);

  // Their match starts: ten members at 20 streams a second cost about half a core.
  StreamFromEach(cluster, streaming);
  ASSERT_TRUE(cluster.Pump([&] { return cluster.server().Stats().memberCostMeasured; }, 5000));
  cluster.PumpFor(500);
  const ServerStats streamingStats = cluster.server().Stats();
  EXPECT_GT(streamingStats.memberCostUs, 0.03e6) << "the streams' cost lands on their members";
  EXPECT_LT(streamingStats.serviceLoad, config.cycleBudget);

  // Idle members keep coming, one at a time, each after the last one's cost would have shown in the
  // load: they cost nothing measurable, but each counts at what a streaming member costs.
  int admitted = 0;
  bool refused = false;
  for (int i = 0; i < 30 && !refused; ++i) {
    Client& c = cluster.Connected("late" + std::to_string(i));
    ASSERT_TRUE(c.JoinRoom("match"));
    Recorder& events = cluster.EventsOf(c);
    ASSERT_TRUE(cluster.Pump([&] { return c.InRoom() || events.Has("JoinRoomFailed"); }));
    if (c.InRoom()) {
      ++admitted;
      cluster.PumpFor(500);
      continue;
    }
    refused = true;
    EXPECT_EQ(events.failures.back().code, static_cast<uint16_t>(RoomError::ServerFull));
    const ServerStats at = cluster.server().Stats();
    EXPECT_LT(at.serviceLoad, config.cycleBudget) << "refused before the service passed its budget";
    // Refused at the members the measured cost makes room for (the measure moves a little meanwhile).
    const double members = static_cast<double>(at.playersInRooms);
    EXPECT_GT((members + 1) * at.memberCostUs / 1e6, config.cycleBudget * 0.9);
    EXPECT_LT(members * at.memberCostUs / 1e6, config.cycleBudget * 1.1);
    EXPECT_NEAR(at.projectedLoad, members * at.memberCostUs / 1e6, 1e-9);
  }
  ASSERT_TRUE(refused) << admitted << " idle members let in beside ten streaming";
  EXPECT_GT(admitted, 0) << "room left at the measured cost is used";
  EXPECT_TRUE(cluster.LogsContain("microseconds of CPU a second each (measured)"));
  // The members streaming are served on.
  Recorder& last = cluster.EventsOf(*streaming.back());
  const size_t before = last.streams.size();
  ASSERT_TRUE(cluster.Pump([&] { return last.streams.size() > before + 20; }));
  for (Client* m : streaming) EXPECT_TRUE(m->InRoom());
}

TEST(CapacityTest, AWaveOfJoinsOnAFreshServerIsRefusedPastTheEstimatedCostWithItInTheReason) {
  ServerConfig config = Governed();
  constexpr int CAPACITY = 12;
  // What one member is taken to cost before any streams: twelve fit the budget, thirteen do not.
  config.memberCostUs = std::round(config.cycleBudget * 1e6 / (CAPACITY + 0.5));
  Cluster cluster(config);
  Client& host = cluster.Creator("host", "arena");
  const int in = JoinWave(cluster, "wave", 20, "arena");
  EXPECT_EQ(in + 1, CAPACITY);
  const ServerStats stats = cluster.server().Stats();
  EXPECT_EQ(stats.capacityRefusals, static_cast<uint64_t>(20 - in));
  EXPECT_EQ(stats.playersInRooms, static_cast<uint64_t>(CAPACITY));
  EXPECT_FALSE(stats.memberCostMeasured);
  EXPECT_LT(stats.serviceLoad, config.cycleBudget / 2) << "a quiet service, filled by what it will cost";
  EXPECT_LE(stats.projectedLoad, config.cycleBudget);
  // The line names the projected cost: one more member at the estimate.
  char projected[16];
  std::snprintf(projected, sizeof projected, "%.1f",
                std::ceil((CAPACITY + 1) * config.memberCostUs / 1e3) / 10);
  EXPECT_TRUE(cluster.LogsContain("refusing new rooms and members: " + std::to_string(CAPACITY + 1) +
                                  " members at " +
                                  std::to_string(static_cast<int>(config.memberCostUs + 0.5)) +
                                  " microseconds of CPU a second each (estimated) would cost " + projected +
                                  "% of a core against a budget of 85%"))
      << (cluster.logs.empty() ? "" : cluster.logs.back());
  EXPECT_EQ(cluster.LogsCount("refusing new rooms and members"), 1);
  // A new room counts its creator like any member.
  Client& other = cluster.Connected("other");
  ASSERT_TRUE(other.CreateRoom("second", {}));
  Recorder& otherEvents = cluster.EventsOf(other);
  ASSERT_TRUE(cluster.Pump([&] { return otherEvents.Has("CreateRoomFailed"); }));
  EXPECT_EQ(otherEvents.failures.back().code, static_cast<uint16_t>(RoomError::ServerFull));
  // One leaves, one more gets in.
  ASSERT_TRUE(host.LeaveRoom());
  ASSERT_TRUE(cluster.Pump([&] { return cluster.server().Stats().playersInRooms == CAPACITY - 1; }));
  EXPECT_EQ(JoinWave(cluster, "next", 2, "arena"), 1);
}

TEST(CapacityTest, AServiceBehindItsScheduleRefusesJoinsWhileItsCpuIsLow) {
  ServerConfig config = Governed();
  config.flushIntervalMs = config.maxFlushIntervalMs = 10;
  config.maxServiceLagMs = 10;
  Cluster cluster(config);
  const std::vector<Client*> members = Members(cluster, "arena", 2);
  StreamFromEach(cluster, members);
  // The core is taken from the service between its services: what falls due waits.
  bool starved = true;
  cluster.steps.push_back([&] {
    if (starved) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  });
  ASSERT_TRUE(cluster.Pump([&] { return cluster.server().Stats().serviceLagMs > 10; }, 5000));
  Client& cat = cluster.Connected("Cat");
  ASSERT_TRUE(cat.JoinRoom("arena"));
  Recorder& catEvents = cluster.EventsOf(cat);
  ASSERT_TRUE(cluster.Pump([&] { return catEvents.Has("JoinRoomFailed"); }));
  EXPECT_EQ(catEvents.failures.back().code, static_cast<uint16_t>(RoomError::ServerFull));
  const ServerStats late = cluster.server().Stats();
  EXPECT_LT(late.serviceLoad, config.cycleBudget / 2) << "refused on its lag, not its CPU";
  EXPECT_LT(late.projectedLoad, config.cycleBudget / 2);
  EXPECT_TRUE(cluster.LogsContain("ms behind its schedule against a limit of 10 ms"));
  // Given its core back it catches up and admits again.
  starved = false;
  ASSERT_TRUE(cluster.Pump([&] { return cluster.server().Stats().serviceLagMs < 5; }, 5000));
  ASSERT_TRUE(cat.JoinRoom("arena"));
  ASSERT_TRUE(cluster.Pump([&] { return cat.InRoom(); }));
  EXPECT_TRUE(cluster.LogsContain("admitting new rooms and members again"));
  for (Client* m : members) EXPECT_TRUE(m->InRoom());
}

TEST(CapacityTest, AQuietServerWithItsDefaultsLetsEveryJoinIn) {
  ServerConfig config = Governed();
  config.flushIntervalMs = ServerConfig{}.flushIntervalMs;
  config.maxFlushIntervalMs = ServerConfig{}.maxFlushIntervalMs;
  Cluster cluster(config);
  Client& host = cluster.Creator("host", "arena");
  EXPECT_TRUE(host.InRoom());
  EXPECT_EQ(JoinWave(cluster, "guest", 40, "arena"), 40);
  EXPECT_EQ(cluster.server().Stats().capacityRefusals, 0u);
  EXPECT_FALSE(cluster.LogsContain("refusing new rooms and members"));
}

}  // namespace
}  // namespace roomnet::testing
