// A game server in an Agones fleet, against a stand-in SDK on loopback: a master in this process, a
// game server that registers with it, and the agent stepped beside the game server.

#include <gtest/gtest.h>

#include <memory>

#include "roomnet/server/fleet/FleetAgent.h"
#include "roomnet/support/Cluster.h"
#include "roomnet/support/StandInSdk.h"

namespace roomnet::testing {
namespace {

constexpr const char* FLEET_SECRET = "fleet-link-secret";

// The master hosts no rooms itself, so a room can only land on the fleet game server, and once
// that one refuses, creating a room must fail. The secret is the same constant as in
// FleetGameServer, and the short report interval lets the master learn of changes within a test's
// wait.
ServerConfig FleetMaster() {
  ServerConfig c = Cluster::TestConfig();
  c.gameServer = false;
  c.gameServerSecret = FLEET_SECRET;
  c.gameServerReportIntervalMs = 20;
  return c;
}

// The counterpart to FleetMaster: it runs neither name server nor master and links to the given
// master port. With awaitPublicAddress set it holds back its registration until the agent has
// supplied the address from the SDK record.
ServerConfig FleetGameServer(uint16_t masterPort) {
  ServerConfig c = Cluster::TestConfig();
  c.nameServer = false;
  c.master = false;
  c.masterHost = "127.0.0.1";
  c.masterPort = masterPort;
  c.gameServerSecret = FLEET_SECRET;
  c.gameServerReportIntervalMs = 20;
  c.awaitPublicAddress = true;
  return c;
}

// Times are in milliseconds and short, so that a test sees several intervals. Two are set to stay
// out of the way: idle shutdown is off at 0, and the drain grace of 60000 outlasts the waits here.
// A test about either one sets its own value.
FleetOptions QuickOptions(uint16_t sdkPort) {
  FleetOptions o;
  o.sdkPort = sdkPort;
  o.healthIntervalMs = 100;
  o.idleShutdownMs = 0;
  o.drainGraceMs = 60000;
  o.publishIntervalMs = 20;
  o.retryMinMs = 20;
  o.retryMaxMs = 100;
  o.requestTimeoutMs = 300;
  o.shutdownGiveUpMs = 2000;
  return o;
}

// A region of one master and one fleet game server whose agent talks to the stand-in SDK.
struct FleetRegion {
  explicit FleetRegion(FleetOptions options, bool startSdk = true) : cluster(FleetMaster()) {
    game = &cluster.AddServer(FleetGameServer(cluster.port()));
    if (startSdk) {
      sdk = std::make_unique<StandInSdk>();
      sdk->SetEndpoint("127.0.0.1", {{"game", cluster.PortOf(1)}});
      options.sdkPort = sdk->Port();
    }
    options.log = [this](LogLevel, const std::string& line) { cluster.logs.push_back(line); };
    agent = std::make_unique<FleetAgent>(*game, options);
    cluster.steps.push_back([this] { agent->Step(); });
  }
  ~FleetRegion() {
    // The agent goes before the cluster that steps it.
    cluster.steps.clear();
    agent.reset();
  }

  bool Ready() {
    return cluster.Pump([&] { return agent->IsReady(); }, 5000);
  }

  Cluster cluster;
  Server* game = nullptr;
  std::unique_ptr<StandInSdk> sdk;
  std::unique_ptr<FleetAgent> agent;
};

TEST(FleetAgentTest, RegistersUnderTheRecordsPublicAddressAndTurnsReadyOnlyOnceItCanHostRooms) {
  StandInSdk sdk;
  // Behind a port mapping: clients reach the node's address at the host port, not the bound port.
  sdk.SetEndpoint("203.0.113.7", {{"metrics", 9100}, {"game", 7321}});
  FleetOptions options = QuickOptions(sdk.Port());
  Cluster cluster(FleetMaster());
  Server& game = cluster.AddServer(FleetGameServer(cluster.port()));
  // Without the record the game server does not register: it could not say where it is reached.
  cluster.PumpFor(150);
  EXPECT_EQ(cluster.server().Stats().registeredGameServers, 0u);

  options.log = [&](LogLevel, const std::string& line) { cluster.logs.push_back(line); };
  FleetAgent agent(game, options);
  bool registeredAtReady = false;
  // The registration count is taken in the very step that turns the agent ready. Looking only
  // after the pump would also pass if the server had registered a little later.
  cluster.steps.push_back([&] {
    const bool wasReady = agent.IsReady();
    agent.Step();
    if (!wasReady && agent.IsReady()) registeredAtReady = cluster.server().Stats().registeredGameServers == 1;
  });
  ASSERT_TRUE(cluster.Pump([&] { return agent.IsReady(); }, 5000)) << sdk.Calls().size();
  // The step refers to the local agent, which is destroyed before the cluster, so it is removed
  // first.
  cluster.steps.clear();

  EXPECT_TRUE(cluster.LogsContain("serving \"203.0.113.7\":7321")) << "the master sends clients there";
  EXPECT_TRUE(registeredAtReady) << "Ready only once the master may place rooms here";
  EXPECT_EQ(sdk.IndexOf("/gameserver"), 0);
  EXPECT_GT(sdk.IndexOf("/ready"), sdk.IndexOf("/gameserver"));
  EXPECT_EQ(sdk.Count("/ready"), 1);
  EXPECT_EQ(sdk.Count("/allocate"), 0) << "no room yet";
  EXPECT_EQ(agent.Phase(), FleetPhase::Serving);
}

TEST(FleetAgentTest, HealthPingsKeepTheInterval) {
  FleetRegion region(QuickOptions(0));
  ASSERT_TRUE(region.Ready());
  region.cluster.PumpFor(1200);
  std::vector<std::chrono::steady_clock::time_point> pings;
  for (const auto& c : region.sdk->Calls()) {
    if (c.path == "/health") pings.push_back(c.at);
  }
  // 1200 ms at one ping per 100 ms gives about 12. The wide bounds allow for a slow machine and
  // for pings sent before the server was ready.
  ASSERT_GE(pings.size(), 6u) << "about one ping per 100 ms";
  EXPECT_LE(pings.size(), 16u) << "never faster than the interval";
  const double spanMs = std::chrono::duration<double, std::milli>(pings.back() - pings.front()).count();
  // There is one gap fewer than there are pings: 12 pings over 1100 ms have 11 gaps of 100 ms on
  // average. The minimum of six above keeps the divisor from being zero.
  EXPECT_GE(spanMs / static_cast<double>(pings.size() - 1), 90.0);
  for (const auto& c : region.sdk->Calls()) {
    if (c.path == "/health") {
      EXPECT_EQ(c.method, "POST");
    }
  }
}

TEST(FleetAgentTest, TheRoomsLabelFollowsRoomsAndTheFirstRoomSelfAllocates) {
  FleetRegion region(QuickOptions(0));
  Cluster& cluster = region.cluster;
  ASSERT_TRUE(region.Ready());
  StandInSdk& sdk = *region.sdk;
  // The label is published as 0 before any room exists, so a reader of the labels finds a value
  // from the start.
  ASSERT_TRUE(cluster.Pump([&] { return sdk.Labels("rooms") == std::vector<std::string>{"0"}; }));

  Client& a = cluster.Creator("A", "room-a");
  ASSERT_TRUE(cluster.Pump([&] { return region.agent->IsAllocated(); }));
  EXPECT_GT(sdk.IndexOf("/allocate"), sdk.IndexOf("/ready"));
  ASSERT_TRUE(
      cluster.Pump([&] { return !sdk.Labels("rooms").empty() && sdk.Labels("rooms").back() == "1"; }));
  Client& b = cluster.Creator("B", "room-b");
  Client& c = cluster.Joiner("C", "room-b");
  // Three players: A alone in room-a, B and C together in room-b. The labels are sent by separate
  // calls, so the pump waits until both have arrived.
  ASSERT_TRUE(
      cluster.Pump([&] { return sdk.Labels("rooms").back() == "2" && sdk.Labels("players").back() == "3"; }));

  a.LeaveRoom();
  ASSERT_TRUE(cluster.Pump([&] { return sdk.Labels("rooms").back() == "1"; }));
  b.LeaveRoom();
  c.LeaveRoom();
  ASSERT_TRUE(
      cluster.Pump([&] { return sdk.Labels("rooms").back() == "0" && sdk.Labels("players").back() == "0"; }));
  EXPECT_EQ(sdk.Count("/allocate"), 1) << "allocated once, for the first room";
  const std::vector<std::string> rooms = sdk.Labels("rooms");
  // Only neighbours are compared, because values may return: 0, 1, 2, 1, 0 is a proper sequence,
  // 0, 1, 1 is not.
  for (size_t i = 1; i < rooms.size(); ++i) EXPECT_NE(rooms[i], rooms[i - 1]) << "only changes are sent";
  EXPECT_EQ(region.agent->Phase(), FleetPhase::Serving) << "idle shutdown is off";
}

TEST(FleetAgentTest, EmptyForTheIdleTimeAfterHostingItShutsDownButAFreshServerWaits) {
  FleetOptions options = QuickOptions(0);
  options.idleShutdownMs = 300;
  FleetRegion region(options);
  Cluster& cluster = region.cluster;
  ASSERT_TRUE(region.Ready());
  // 500 ms is longer than the idle time of 300, so a countdown that began at Ready would have run
  // out here.
  cluster.PumpFor(500);
  EXPECT_EQ(region.sdk->Count("/shutdown"), 0) << "a Ready server that never hosted stays in the buffer";

  Client& a = cluster.Creator("A", "room-a");
  ASSERT_TRUE(cluster.Pump([&] { return region.agent->IsAllocated(); }));
  a.LeaveRoom();
  ASSERT_TRUE(cluster.Pump([&] { return region.agent->Finished(); }, 5000));
  EXPECT_EQ(region.sdk->Count("/shutdown"), 1);
  // Idle shutdown goes through the same draining phase as a requested stop, with its own reason;
  // 300 ms is printed as 0.3 s.
  EXPECT_TRUE(cluster.LogsContain("fleet: draining (empty for 0.3 s)"));
}

TEST(FleetAgentTest, DrainingRefusesNewRoomsLetsTheMatchEndThenShutsDown) {
  FleetRegion region(QuickOptions(0));
  Cluster& cluster = region.cluster;
  ASSERT_TRUE(region.Ready());
  Client& a = cluster.Creator("A", "match");
  Client& b = cluster.Joiner("B", "match");

  // The phase and the refusal of rooms change within this call, as both are checked before the
  // next pump.
  region.agent->BeginDrain("the fleet asked it to stop");
  EXPECT_EQ(region.agent->Phase(), FleetPhase::Draining);
  EXPECT_FALSE(region.game->CanHostRooms());
  // The master has to hear of the drain before the late client asks, or it could still pick this
  // server for the new room.
  ASSERT_TRUE(cluster.Pump([&] { return cluster.LogsContain("is draining; no new rooms go there"); }));

  Client& late = cluster.Connected("Late");
  // True here only means that the request went out; the refusal arrives later as an event.
  ASSERT_TRUE(late.CreateRoom("another", {}));
  Recorder& lateEvents = cluster.EventsOf(late);
  ASSERT_TRUE(cluster.Pump([&] { return lateEvents.Has("CreateRoomFailed"); }));
  EXPECT_EQ(lateEvents.failures.at(0).code, static_cast<uint16_t>(RoomError::NoGameServer));

  // The running match goes on: members keep talking, and a player may still join it.
  a.SendRpc(999, "RpcPing", RpcTarget::Others, {Value(int32_t{7})});
  ASSERT_TRUE(cluster.Pump([&] { return cluster.EventsOf(b).Has("Rpc RpcPing"); }));
  Client& c = cluster.Joiner("C", "match");
  EXPECT_TRUE(c.InRoom());
  cluster.PumpFor(300);
  EXPECT_EQ(region.sdk->Count("/shutdown"), 0) << "not while the match runs";
  EXPECT_FALSE(region.agent->Finished());

  a.LeaveRoom();
  b.LeaveRoom();
  c.LeaveRoom();
  // The grace is 60000 and this wait only 5000, so it must be the last player leaving that ends
  // the drain, not the timer.
  ASSERT_TRUE(cluster.Pump([&] { return region.agent->Finished(); }, 5000));
  EXPECT_EQ(region.sdk->Count("/shutdown"), 1);
}

TEST(FleetAgentTest, AfterTheGraceTimeItShutsDownWithTheMatchStillRunning) {
  FleetOptions options = QuickOptions(0);
  options.drainGraceMs = 300;
  FleetRegion region(options);
  Cluster& cluster = region.cluster;
  ASSERT_TRUE(region.Ready());
  Client& a = cluster.Creator("A", "endless");
  region.agent->BeginDrain("test");
  ASSERT_TRUE(cluster.Pump([&] { return region.agent->Finished(); }, 5000));
  EXPECT_TRUE(a.InRoom()) << "the agent asks; the app stops the server";
  EXPECT_TRUE(cluster.LogsContain("grace of 0.3 s is over with 1 rooms running"));
}

struct FailureCase {
  const char* name;
  std::function<void(FleetRegion&)> breakSdk;
};

class FleetAgentFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FleetAgentFailureTest, AnSdkThatFailsLeavesTheRoomsServedAndLogsOnce) {
  FleetRegion region(QuickOptions(0));
  Cluster& cluster = region.cluster;
  ASSERT_TRUE(region.Ready());
  Client& a = cluster.Creator("A", "room-a");
  Client& b = cluster.Joiner("B", "room-a");

  // The SDK breaks only after Ready and with a match running, so what follows shows the effect on
  // a server already in use. From here on the body must not touch region.sdk, which is null in the
  // IsGone case.
  GetParam().breakSdk(region);
  // Many health pings fail meanwhile; the server serves on.
  cluster.PumpFor(800);
  a.SendRpc(999, "RpcStill", RpcTarget::Others, {});
  ASSERT_TRUE(cluster.Pump([&] { return cluster.EventsOf(b).Has("Rpc RpcStill"); }));
  Client& c = cluster.Creator("C", "room-c");
  EXPECT_TRUE(c.InRoom()) << "new rooms are still taken";
  EXPECT_EQ(region.agent->Phase(), FleetPhase::Serving);
  // Several calls failed (pings every 100 ms); each kind of call says so once.
  EXPECT_GE(cluster.LogsCount("failed: "), 1);
  // At most one, not exactly one: when the SDK never answers, a request can take its full 300 ms
  // timeout, so which kinds fail within the 800 ms depends on timing.
  for (const char* call : {"Health", "the rooms label", "the players label"}) {
    EXPECT_LE(cluster.LogsCount(std::string("fleet: ") + call + " failed"), 1) << call;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sdk, FleetAgentFailureTest,
    ::testing::Values(
        FailureCase{"AnswersErrors", [](FleetRegion& r) { r.sdk->SetMode(StandInSdk::Mode::Fail); }},
        FailureCase{"NeverAnswers", [](FleetRegion& r) { r.sdk->SetMode(StandInSdk::Mode::Hang); }},
        FailureCase{"IsGone", [](FleetRegion& r) { r.sdk.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FleetAgentTest, AFailureIsLoggedOncePerPhaseAndItsRecoveryOnce) {
  FleetOptions options = QuickOptions(0);
  // Long enough to see a failed ping while draining and a good one after it, yet short enough to
  // end the test, since the room is never left.
  options.drainGraceMs = 300;
  FleetRegion region(options);
  Cluster& cluster = region.cluster;
  ASSERT_TRUE(region.Ready());
  Client& a = cluster.Creator("A", "room-a");
  region.sdk->SetMode(StandInSdk::Mode::Fail);
  cluster.PumpFor(400);
  EXPECT_EQ(cluster.LogsCount("fleet: Health failed"), 1);
  region.agent->BeginDrain("test");
  // 150 ms covers one ping interval of 100 and stays within the grace of 300, so the agent is
  // still draining. The count runs over the whole log: one line from serving plus one from
  // draining makes 2.
  cluster.PumpFor(150);
  EXPECT_EQ(cluster.LogsCount("fleet: Health failed"), 2) << "once more in the next phase";
  region.sdk->SetMode(StandInSdk::Mode::Answer);
  ASSERT_TRUE(cluster.Pump([&] { return region.agent->Finished(); }, 5000));
  EXPECT_EQ(cluster.LogsCount("fleet: Health works again"), 1);
  EXPECT_TRUE(a.InRoom());
}

TEST(FleetAgentTest, AnSdkThatStartsLateIsWaitedForAndThenUsed) {
  const uint16_t sdkPort = StandInSdk::UnusedPort();
  FleetRegion region(QuickOptions(sdkPort), /*startSdk=*/false);
  Cluster& cluster = region.cluster;
  cluster.PumpFor(500);
  EXPECT_EQ(region.agent->Phase(), FleetPhase::Discovering);
  EXPECT_EQ(cluster.server().Stats().registeredGameServers, 0u);
  EXPECT_EQ(cluster.LogsCount("fleet: reading the GameServer record failed"), 1) << "retried, logged once";

  region.sdk = std::make_unique<StandInSdk>(sdkPort);
  ASSERT_EQ(region.sdk->Port(), sdkPort);
  region.sdk->SetEndpoint("127.0.0.1", {{"game", cluster.PortOf(1)}});
  ASSERT_TRUE(region.Ready());
  EXPECT_EQ(cluster.server().Stats().registeredGameServers, 1u);
  EXPECT_TRUE(cluster.LogsContain("fleet: reading the GameServer record works again"));
}

TEST(FleetAgentTest, ARecordWithoutItsPortKeepsItDiscoveringWithAClearReason) {
  FleetRegion region(QuickOptions(0));
  // Replaces the good endpoint set by the constructor before the first pump, so the agent's steps
  // only get to see the record without a game port.
  region.sdk->SetEndpoint("10.0.0.5", {{"default", 7000}});
  region.cluster.PumpFor(400);
  EXPECT_EQ(region.agent->Phase(), FleetPhase::Discovering);
  EXPECT_EQ(region.cluster.LogsCount("has no port named \"game\" (it lists \"default\")"), 1);
  EXPECT_EQ(region.sdk->Count("/ready"), 0);
}

TEST(FleetAgentTest, ADrainBeforeTheRecordIsReadShutsDownAtOnce) {
  FleetRegion region(QuickOptions(0));
  // Nothing has been pumped yet, so the agent has no record and no rooms to wait for. It goes
  // straight to the shutdown call without ever reporting ready.
  region.agent->BeginDrain("test");
  ASSERT_TRUE(region.cluster.Pump([&] { return region.agent->Finished(); }, 3000));
  EXPECT_EQ(region.sdk->Count("/shutdown"), 1);
  EXPECT_EQ(region.sdk->Count("/ready"), 0);
}

TEST(FleetAgentTest, AShutdownThatKeepsFailingIsGivenUp) {
  FleetOptions options = QuickOptions(0);
  // Leaves time for several attempts, as the retry delays run from 20 to 100 ms. Finished must
  // turn true even though no shutdown call succeeded, or an app waiting for it would never stop.
  options.shutdownGiveUpMs = 300;
  FleetRegion region(options);
  ASSERT_TRUE(region.Ready());
  region.sdk->SetMode(StandInSdk::Mode::Fail);
  region.agent->BeginDrain("test");
  ASSERT_TRUE(region.cluster.Pump([&] { return region.agent->Finished(); }, 3000));
  EXPECT_GE(region.sdk->Count("/shutdown"), 2) << "retried first";
  EXPECT_TRUE(region.cluster.LogsContain("fleet: Shutdown kept failing for 0.3 s; stopping without it"));
}

}  // namespace
}  // namespace roomnet::testing
