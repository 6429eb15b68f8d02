#include <gtest/gtest.h>

#include <chrono>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

ServerConfig GraceConfig(uint32_t graceMs = 20000) {
  ServerConfig config = Cluster::TestConfig();
  config.clientTimeoutMs = 300;
  config.rejoinGraceMs = graceMs;
  return config;
}

// A client that notices a silent server quickly and comes back in quick steps.
ClientSettings Quick(const std::string& nickname) {
  ClientSettings s = Cluster::Settings(nickname);
  s.pingIntervalMs = 50;
  s.timeoutMs = 400;
  s.connectTimeoutMs = 300;
  s.reconnect.firstDelayMs = 100;
  s.reconnect.maxDelayMs = 400;
  return s;
}

Client& QuickCreator(Cluster& cluster, const std::string& nickname, const std::string& room) {
  Client& c = cluster.Connected(nickname, Quick(nickname));
  EXPECT_TRUE(c.CreateRoom(room, {}));
  EXPECT_TRUE(cluster.Pump([&] { return c.InRoom(); })) << nickname;
  return c;
}

Client& QuickJoiner(Cluster& cluster, const std::string& nickname, const std::string& room) {
  Client& c = cluster.Connected(nickname, Quick(nickname));
  EXPECT_TRUE(c.JoinRoom(room));
  EXPECT_TRUE(cluster.Pump([&] { return c.InRoom(); })) << nickname;
  // The rejoin ticket follows the join snapshot.
  cluster.PumpFor(50);
  return c;
}

// The fault switch: the client hears nothing more from the server (a tunnel), until healed.
void CutOff(Client& c) {
  FaultConfig faults;
  faults.dropRate = 1.0;
  c.SetFaults(faults);
}
void Heal(Client& c) {
  c.SetFaults(FaultConfig{});
}

std::string Actor(const Client& c) {
  return std::to_string(c.LocalActorNumber());
}

TEST(ReconnectTest, ADroppedClientComesBackByItselfWithItsActorPropertiesAndObjects) {
  Cluster cluster(GraceConfig());
  Client& host = QuickCreator(cluster, "Host", "r");
  Recorder& rh = cluster.EventsOf(host);
  Client& rae = QuickJoiner(cluster, "Rae", "r");
  Recorder& rr = cluster.EventsOf(rae);
  const int32_t actor = rae.LocalActorNumber();
  ASSERT_TRUE(rae.SetLocalPlayerProperties({{"hp", Value(int32_t{75})}}));
  const std::optional<int32_t> view = rae.Instantiate("Knight", {1, 2, 3}, {});
  ASSERT_TRUE(view.has_value());
  ASSERT_TRUE(cluster.Pump([&] {
    const Player* p = host.FindPlayer(actor);
    return host.NetworkObjects().count(*view) && p && TableGet(p->properties, "hp").AsInt() == 75;
  }));

  rr.Clear();
  CutOff(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("Reconnecting ClientTimeout"); }));
  EXPECT_EQ(rae.State(), ClientState::Reconnecting);
  EXPECT_FALSE(rae.InRoom());
  ASSERT_NE(rae.CurrentRoom(), nullptr) << "the room stays readable while reconnecting";
  EXPECT_EQ(rae.LocalActorNumber(), actor);
  EXPECT_TRUE(rae.IsMine(*view));
  EXPECT_FALSE(rae.SetLocalPlayerProperties({{"hp", Value(int32_t{1})}})) << "nothing leaves while away";
  ASSERT_TRUE(cluster.Pump([&] { return rh.Has("PlayerInactive " + Actor(rae)); }));
  EXPECT_TRUE(host.FindPlayer(actor)->isInactive);

  // The room goes on meanwhile; the returning member must hear of it.
  ASSERT_TRUE(host.SetRoomProperties({{"round", Value(int32_t{2})}}));
  const std::optional<int32_t> crate = host.Instantiate("Crate", {}, {});
  ASSERT_TRUE(crate.has_value());
  cluster.PumpFor(100);

  Heal(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("RejoinedRoom"); }, 5000)) << rr.events.back();
  EXPECT_TRUE(rae.InRoom());
  EXPECT_EQ(rae.LocalActorNumber(), actor);
  EXPECT_EQ(TableGet(rae.LocalPlayer()->properties, "hp").AsInt(), 75);
  EXPECT_EQ(TableGet(rae.CurrentRoom()->properties, "round").AsInt(), 2);
  ASSERT_FALSE(rr.roomChanges.empty());
  EXPECT_EQ(TableGet(rr.roomChanges.back(), "round").AsInt(), 2) << "only what changed is raised";
  ASSERT_TRUE(rae.NetworkObjects().count(*view));
  EXPECT_EQ(rae.NetworkObjects().at(*view).ownerActor, actor);
  EXPECT_TRUE(rae.IsMine(*view));
  EXPECT_TRUE(rr.Has("Instantiate " + std::to_string(*crate))) << "created while it was away";
  EXPECT_FALSE(rr.Has("Instantiate " + std::to_string(*view))) << "its own object was kept, not made again";
  EXPECT_FALSE(rr.Has("Destroy " + std::to_string(*view)));
  for (const char* never : {"LeftRoom", "JoinedRoom", "Disconnected ClientTimeout", "RejoinFailed"})
    EXPECT_FALSE(rr.Has(never)) << never;

  ASSERT_TRUE(cluster.Pump([&] { return rh.Has("PlayerActive " + Actor(rae)); }));
  EXPECT_FALSE(host.FindPlayer(actor)->isInactive);
  EXPECT_FALSE(rh.Has("PlayerLeft " + Actor(rae)));
  EXPECT_FALSE(rh.Has("Destroy " + std::to_string(*view)));

  // A member again: what it streams reaches the others.
  rh.streams.clear();
  ASSERT_TRUE(rae.SendStream(*view, {Value(int32_t{9})}));
  EXPECT_TRUE(cluster.Pump([&] { return !rh.streams.empty() && rh.streams.back().first == *view; }));
}

TEST(ReconnectTest, AMasterThatDropsComesBackAsAMemberUnderTheNewMaster) {
  Cluster cluster(GraceConfig());
  Client& max = QuickCreator(cluster, "Max", "r");
  Recorder& rm = cluster.EventsOf(max);
  Client& ann = QuickJoiner(cluster, "Ann", "r");
  cluster.PumpFor(50);
  const std::optional<int32_t> roomObject = max.Instantiate("Bot", {}, {}, {}, true);
  ASSERT_TRUE(roomObject.has_value());
  ASSERT_TRUE(cluster.Pump([&] { return ann.NetworkObjects().count(*roomObject) == 1; }));

  CutOff(max);
  ASSERT_TRUE(cluster.Pump([&] { return rm.Has("Reconnecting ClientTimeout"); }));
  EXPECT_FALSE(max.IsMasterClient()) << "a client away from the room does not lead it";
  EXPECT_FALSE(max.IsMine(*roomObject));
  ASSERT_TRUE(cluster.Pump([&] { return ann.IsMasterClient(); }));
  EXPECT_TRUE(ann.IsMine(*roomObject)) << "the room's objects follow the new master";

  Heal(max);
  ASSERT_TRUE(cluster.Pump([&] { return rm.Has("RejoinedRoom"); }, 5000));
  EXPECT_FALSE(max.IsMasterClient());
  EXPECT_TRUE(rm.Has("MasterSwitched " + std::to_string(ann.LocalActorNumber())));
  EXPECT_EQ(max.MasterClient()->actorNumber, ann.LocalActorNumber());
  EXPECT_TRUE(max.NetworkObjects().count(*roomObject));
  EXPECT_TRUE(ann.IsMasterClient());
}

// What a client sent in the last moments before its link went (a master ending the match, a member's
// score, a call, an object) never reached the room: the rejoin sends it again, once, in order. When the
// server missed the drop the member never stopped being master; when it saw the drop the master role
// moved on, and a write only a master may make is refused with a cause instead of being lost unheard.
TEST(ReconnectTest, WritesLostWithTheDroppedLinkAreSentAgainAfterTheRejoinAndNothingTwice) {
  struct Case {
    const char* what;
    bool serverMissesTheDrop;
  };
  for (const Case& c : {Case{"the server missed the drop", true}, Case{"the server saw the drop", false}}) {
    ServerConfig config = GraceConfig();
    config.clientTimeoutMs = 10000;  // its silence alone is not noticed within the test
    Cluster cluster(config);
    Client& max = QuickCreator(cluster, "Max", "r");
    Recorder& rm = cluster.EventsOf(max);
    Client& ann = cluster.Connected("Ann");
    ASSERT_TRUE(ann.JoinRoom("r"));
    ASSERT_TRUE(cluster.Pump([&] { return ann.InRoom(); }));
    Recorder& ra = cluster.EventsOf(ann);
    const std::optional<int32_t> pawn = max.Instantiate("Pawn", {}, {});
    ASSERT_TRUE(pawn.has_value());
    ASSERT_TRUE(max.SendRpc(*pawn, "RpcBefore", RpcTarget::Others));
    ASSERT_TRUE(cluster.Pump([&] { return ra.Has("Rpc RpcBefore"); })) << c.what;

    // Max hears nothing more, and what it sends from now on waits so long on its way that it goes down
    // with the connection.
    FaultConfig gone;
    gone.dropRate = 1.0;
    gone.delayMs = 60000;
    max.SetFaults(gone);
    ASSERT_TRUE(max.SetRoomProperties({{"state", Value(std::string("ended"))}}));
    ASSERT_TRUE(max.SetLocalPlayerProperties({{"score", Value(int32_t{7})}}));
    ASSERT_TRUE(max.SendRpc(*pawn, "RpcFinal", RpcTarget::Others, {Value(int32_t{3})}));
    const std::optional<int32_t> crate = max.Instantiate("Crate", {1, 0, 0}, {});
    ASSERT_TRUE(crate.has_value());
    ASSERT_TRUE(max.Destroy(*pawn));
    // The goodbye Max sends on noticing the drop is lost at the server, or not.
    if (c.serverMissesTheDrop) {
      FaultConfig deaf;
      deaf.dropRate = 1.0;
      cluster.server().SetFaults(deaf);
    }
    ASSERT_TRUE(cluster.Pump([&] { return rm.Has("Reconnecting ClientTimeout"); })) << c.what;
    cluster.PumpFor(100);
    cluster.server().SetFaults(FaultConfig{});
    Heal(max);
    ASSERT_TRUE(cluster.Pump([&] { return rm.Has("RejoinedRoom"); }, 5000)) << c.what;
    EXPECT_EQ(cluster.LogsContain("rejoined over another connection"), c.serverMissesTheDrop) << c.what;

    const int32_t actor = max.LocalActorNumber();
    ASSERT_TRUE(cluster.Pump([&] {
      const Player* p = ann.FindPlayer(actor);
      return ra.Has("Rpc RpcFinal") && p && TableGet(p->properties, "score").AsInt() == 7 &&
             ann.NetworkObjects().count(*crate) && !ann.NetworkObjects().count(*pawn);
    })) << c.what;
    if (c.serverMissesTheDrop) {
      EXPECT_TRUE(cluster.Pump([&] {
        return TableGet(ann.CurrentRoom()->properties, "state").AsString() == "ended";
      })) << c.what;
      EXPECT_TRUE(max.IsMasterClient()) << c.what;
    } else {
      EXPECT_TRUE(cluster.Pump([&] { return rm.Count("Refused SetRoomProperties") == 1; })) << c.what;
      EXPECT_TRUE(ann.IsMasterClient()) << c.what;
      EXPECT_FALSE(ann.CurrentRoom()->properties.count("state")) << c.what;
    }
    // Max kept what it made meanwhile and did not get back what it destroyed.
    EXPECT_TRUE(max.IsMine(*crate)) << c.what;
    EXPECT_FALSE(rm.Has("Destroy " + std::to_string(*crate))) << c.what;
    EXPECT_FALSE(rm.Has("Instantiate " + std::to_string(*pawn))) << c.what;
    EXPECT_FALSE(max.NetworkObjects().count(*pawn)) << c.what;
    cluster.PumpFor(200);
    EXPECT_EQ(ra.Count("Rpc RpcBefore"), 1) << c.what << ": what had arrived is not sent again";
    EXPECT_EQ(ra.Count("Rpc RpcFinal"), 1) << c.what;
    EXPECT_EQ(ra.Count("Instantiate " + std::to_string(*crate)), 1) << c.what;
  }
}

// The legacy protocol (a self-hosted master's) is handed rejoin tickets only on request, which this
// client makes: it comes back like any other, drop after drop. A legacy peer that never asks is served
// as before tickets existed: it gets none, and its drop is a leave rather than a slot kept for a member
// that could never take it back.
TEST(ReconnectTest, ALegacyClientAsksForTicketsAndComesBackWhileAPeerThatNeverAsksLeavesOnADrop) {
  Cluster cluster(GraceConfig());
  Client& host = QuickCreator(cluster, "Host", "r");
  Recorder& rh = cluster.EventsOf(host);
  ClientSettings legacy = Quick("Rae");
  legacy.protocolVersion = LEGACY_PROTOCOL_VERSION;
  Client& rae = cluster.Connected("Rae", legacy);
  ASSERT_TRUE(rae.JoinRoom("r"));
  ASSERT_TRUE(cluster.Pump([&] { return rae.InRoom(); }));
  cluster.PumpFor(100);
  Recorder& rr = cluster.EventsOf(rae);
  const int32_t actor = rae.LocalActorNumber();
  for (int drop = 1; drop <= 2; ++drop) {
    rr.Clear();
    CutOff(rae);
    ASSERT_TRUE(cluster.Pump([&] { return rr.Has("Reconnecting ClientTimeout"); })) << "drop " << drop;
    Heal(rae);
    ASSERT_TRUE(cluster.Pump([&] { return rr.Has("RejoinedRoom"); }, 5000)) << "drop " << drop;
    EXPECT_EQ(rae.LocalActorNumber(), actor) << "drop " << drop;
    cluster.PumpFor(50);
  }
  EXPECT_FALSE(rh.Has("PlayerLeft " + std::to_string(actor)));

  RawPeer& old = cluster.AddRawPeer("Old", false);
  ASSERT_TRUE(cluster.Pump([&] { return old.connected; }));
  Hello hello;
  hello.version = LEGACY_PROTOCOL_VERSION;
  hello.appId = "arena";
  hello.userId = "raw-Old";
  hello.nickname = "Old";
  old.Send(hello);
  ASSERT_TRUE(cluster.Pump([&] { return old.Last<Welcome>() != nullptr; }));
  JoinRoom join;
  join.name = "r";
  old.Send(join);
  ASSERT_TRUE(cluster.Pump([&] { return old.Last<RoomReady>() != nullptr; }));
  const std::string oldActor = std::to_string(old.Last<RoomJoined>()->actor);
  cluster.PumpFor(100);
  EXPECT_EQ(old.Count<RejoinTicket>(), 0);
  // It falls silent; the server's timeout ends it, and the others see it leave at once.
  ASSERT_TRUE(cluster.Pump([&] { return rh.Has("PlayerLeft " + oldActor); }));
  EXPECT_FALSE(rh.Has("PlayerInactive " + oldActor));
}

TEST(ReconnectTest, ALeaveOrDisconnectOnPurposeNeverReconnects) {
  struct Case {
    const char* what;
    bool (*act)(Client&);
    const char* event;  // what the leaving client hears
  };
  const Case cases[] = {
      {"leave", [](Client& c) { return c.LeaveRoom(); }, "ConnectedToMaster"},
      {"disconnect",
       [](Client& c) {
         c.Disconnect();
         return true;
       },
       "Disconnected DisconnectByClientLogic"},
  };
  for (const Case& c : cases) {
    Cluster cluster(GraceConfig());
    Client& host = QuickCreator(cluster, "Host", "r");
    Recorder& rh = cluster.EventsOf(host);
    Client& rae = QuickJoiner(cluster, "Rae", "r");
    Recorder& rr = cluster.EventsOf(rae);
    const std::string actor = Actor(rae);
    rr.Clear();
    ASSERT_TRUE(c.act(rae)) << c.what;
    ASSERT_TRUE(cluster.Pump([&] { return rr.Has(c.event); })) << c.what;
    ASSERT_TRUE(cluster.Pump([&] { return rh.Has("PlayerLeft " + actor); })) << c.what << [&] {
      std::string all;
      for (auto& l : cluster.logs) all += l + "\n";
      return all;
    }();
    // Losing the link now changes nothing: there is no room to come back to.
    CutOff(rae);
    cluster.PumpFor(700);
    EXPECT_FALSE(rr.Has("Reconnecting ClientTimeout")) << c.what;
    EXPECT_FALSE(rh.Has("PlayerInactive " + actor)) << c.what;
    EXPECT_NE(rae.State(), ClientState::Reconnecting) << c.what;
  }
}

TEST(ReconnectTest, LeavingWhileReconnectingGivesTheSlotUpAndGoesBackToTheMaster) {
  Cluster cluster(GraceConfig());
  QuickCreator(cluster, "Host", "r");
  Client& rae = QuickJoiner(cluster, "Rae", "r");
  Recorder& rr = cluster.EventsOf(rae);
  CutOff(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("Reconnecting ClientTimeout"); }));
  Heal(rae);
  ASSERT_TRUE(rae.LeaveRoom());
  ASSERT_TRUE(cluster.Pump([&] { return rae.State() == ClientState::ConnectedToMaster; }));
  EXPECT_TRUE(rr.Has("LeftRoom"));
  cluster.PumpFor(300);
  EXPECT_FALSE(rr.Has("RejoinedRoom"));
  EXPECT_FALSE(rae.InRoom());
  EXPECT_EQ(rae.CurrentRoom(), nullptr);
}

TEST(ReconnectTest, PastTheGracePeriodTheClientGivesUpWithACauseAndTheOthersSeeItLeave) {
  Cluster cluster(GraceConfig(600));
  Client& host = QuickCreator(cluster, "Host", "r");
  Recorder& rh = cluster.EventsOf(host);
  Client& rae = QuickJoiner(cluster, "Rae", "r");
  Recorder& rr = cluster.EventsOf(rae);
  const std::string actor = Actor(rae);
  CutOff(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("Disconnected ClientTimeout"); }, 5000));
  ASSERT_TRUE(rr.Has("RejoinFailed"));
  const auto failed = std::find(rr.events.begin(), rr.events.end(), "RejoinFailed");
  const auto ended = std::find(rr.events.begin(), rr.events.end(), "Disconnected ClientTimeout");
  EXPECT_LT(failed, ended) << "the reason comes before the disconnect";
  EXPECT_EQ(rr.failures.back().code, 0);
  EXPECT_NE(rr.failures.back().message.find("grace period of 600 ms"), std::string::npos)
      << rr.failures.back().message;
  EXPECT_EQ(rae.State(), ClientState::Disconnected);
  EXPECT_EQ(rae.CurrentRoom(), nullptr);
  EXPECT_TRUE(cluster.Pump([&] { return rh.Has("PlayerLeft " + actor); }, 3000));
  EXPECT_TRUE(rh.Has("PlayerInactive " + actor)) << "inactive first, gone after the grace period";
}

TEST(ReconnectTest, WithoutAGracePeriodADropEndsTheConnectionAsBefore) {
  Cluster cluster(GraceConfig(0));
  QuickCreator(cluster, "Host", "r");
  Client& rae = QuickJoiner(cluster, "Rae", "r");
  Recorder& rr = cluster.EventsOf(rae);
  CutOff(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("Disconnected ClientTimeout"); }));
  EXPECT_FALSE(rr.Has("Reconnecting ClientTimeout"));
  EXPECT_FALSE(rr.Has("RejoinFailed"));
}

TEST(ReconnectTest, ARoomOnAGameServerIsRejoinedThereAndLeftBackToTheMaster) {
  ServerConfig master = Cluster::TestConfig();
  master.gameServer = false;
  master.gameServerSecret = "test-link-secret";
  master.gameServerReportIntervalMs = 20;
  Cluster cluster(master);
  ServerConfig game = GraceConfig();
  game.nameServer = false;
  game.master = false;
  game.masterHost = "127.0.0.1";
  game.masterPort = cluster.port();
  game.gameServerSecret = "test-link-secret";
  game.gameServerReportIntervalMs = 20;
  Server& gs = cluster.AddServer(game);
  ASSERT_TRUE(cluster.Pump([&] { return cluster.server().Stats().registeredGameServers == 1; }));

  QuickCreator(cluster, "Host", "r");
  Client& rae = QuickJoiner(cluster, "Rae", "r");
  Recorder& rr = cluster.EventsOf(rae);
  const int32_t actor = rae.LocalActorNumber();
  ASSERT_EQ(gs.Stats().rooms, 1u);
  CutOff(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("Reconnecting ClientTimeout"); }));
  Heal(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("RejoinedRoom"); }, 5000));
  EXPECT_EQ(rae.LocalActorNumber(), actor);
  EXPECT_EQ(gs.Stats().rooms, 1u);

  rr.Clear();
  ASSERT_TRUE(rae.LeaveRoom());
  ASSERT_TRUE(cluster.Pump([&] { return rae.State() == ClientState::ConnectedToMaster; }));
  EXPECT_TRUE(rr.Has("LeftRoom"));
  EXPECT_TRUE(rae.JoinLobby()) << "back on the master, not the game server";
  EXPECT_TRUE(cluster.Pump([&] { return rae.InLobby(); }));
}

TEST(ReconnectTest, BackoffDoublesFromTheFirstDelayUpToTheLongest) {
  ReconnectSettings s;
  s.firstDelayMs = 200;
  s.maxDelayMs = 3000;
  const std::pair<uint32_t, uint32_t> table[] = {{1, 200},  {2, 400},  {3, 800},   {4, 1600},
                                                 {5, 3000}, {6, 3000}, {40, 3000}, {1000, 3000}};
  for (const auto& [attempt, delay] : table) EXPECT_EQ(ReconnectDelayMs(s, attempt), delay) << attempt;
  s.firstDelayMs = 5000;
  EXPECT_EQ(ReconnectDelayMs(s, 1), 3000u) << "never above the longest wait";
}

// Attempts that fail quickly (in a tunnel nothing comes back) are not counted out: the client keeps
// trying, with backoff, for as long as the room can still let it in.
TEST(ReconnectTest, AttemptsGoOnForAsLongAsTheGracePeriodCanStillLetTheMemberIn) {
  Cluster cluster(GraceConfig(20000));
  QuickCreator(cluster, "Host", "r");
  ClientSettings settings = Quick("Rae");
  settings.connectTimeoutMs = 60;
  settings.reconnect.firstDelayMs = 20;
  settings.reconnect.maxDelayMs = 40;
  Client& rae = cluster.Connected("Rae", settings);
  ASSERT_TRUE(rae.JoinRoom("r"));
  ASSERT_TRUE(cluster.Pump([&] { return rae.InRoom(); }));
  cluster.PumpFor(50);
  const int32_t actor = rae.LocalActorNumber();
  Recorder& rr = cluster.EventsOf(rae);
  CutOff(rae);
  // Far more attempts than a fixed count would have allowed, well inside the 20 s.
  ASSERT_TRUE(cluster.Pump([&] { return rae.ReconnectAttempt() >= 25 || rr.Has("RejoinFailed"); }, 10000));
  EXPECT_FALSE(rr.Has("RejoinFailed")) << (rr.failures.empty() ? "" : rr.failures.back().message);
  Heal(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("RejoinedRoom"); }, 5000));
  EXPECT_EQ(rae.LocalActorNumber(), actor);
  EXPECT_FALSE(rr.Has("RejoinFailed"));
}

TEST(ReconnectTest, AttemptsFollowTheBackoffAndStopAtTheirNumber) {
  Cluster cluster(GraceConfig());
  QuickCreator(cluster, "Host", "r");
  ClientSettings settings = Quick("Rae");
  settings.reconnect.firstDelayMs = 100;
  settings.reconnect.maxDelayMs = 400;
  settings.reconnect.maxAttempts = 4;
  Client& rae = cluster.Connected("Rae", settings);
  ASSERT_TRUE(rae.JoinRoom("r"));
  ASSERT_TRUE(cluster.Pump([&] { return rae.InRoom(); }));
  cluster.PumpFor(50);
  Recorder& rr = cluster.EventsOf(rae);
  CutOff(rae);
  ASSERT_TRUE(cluster.Pump([&] { return rr.Has("Reconnecting ClientTimeout"); }));

  // When each attempt began, after the drop; every attempt fails (the client hears nothing).
  using Clock = std::chrono::steady_clock;
  const Clock::time_point dropped = Clock::now();
  std::vector<Clock::time_point> began;
  ASSERT_TRUE(cluster.Pump(
      [&] {
        if (rae.ReconnectAttempt() > began.size()) began.push_back(Clock::now());
        return rr.Has("RejoinFailed");
      },
      8000));
  ASSERT_EQ(began.size(), 4u);
  EXPECT_NE(rr.failures.back().message.find("in 4 attempts"), std::string::npos)
      << rr.failures.back().message;
  auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  EXPECT_GE(ms(began[0] - dropped), 80);
  // Each attempt waits its connect timeout (300 ms) and then the backoff: 200, 400, 400 ms.
  const int64_t waits[] = {200, 400, 400};
  for (size_t i = 1; i < began.size(); ++i) {
    EXPECT_GE(ms(began[i] - began[i - 1]), 300 + waits[i - 1] - 20) << "attempt " << i + 1;
  }
}

}  // namespace
}  // namespace roomnet::testing
