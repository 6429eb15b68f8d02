/*
 * Checks what becomes of a room slot when its member's connection falls silent. The server keeps
 * the slot for a grace period, during which a new connection can claim it with the ticket handed
 * out on joining. RawMember plays the dropped member at protocol level: it collects the ticket,
 * cuts its own transport off and later presents the ticket on a second connection. Other members
 * of the same room record whether they see a leave, a change of activity or a new master client.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

// The default grace of 20 s far outlasts the 3 s allowed for noticing a drop, so a kept slot does
// not expire under a test. Tests pass 300 to watch it expire and 0 to have no slot kept at all.
ServerConfig QuickDropConfig(uint32_t graceMs = 20000) {
  ServerConfig config = Cluster::TestConfig();
  // A silent member is noticed quickly; sound clients ping well inside this.
  config.clientTimeoutMs = 300;
  config.rejoinGraceMs = graceMs;
  return config;
}

ClientSettings Chatty(const std::string& nickname) {
  ClientSettings s = Cluster::Settings(nickname);
  // Six pings fit into the 300 ms client timeout, so one late ping does not make a sound client
  // look dropped.
  s.pingIntervalMs = 50;
  return s;
}

// The client is in the room when this returns, so callers can use CurrentRoom() at once. EXPECT is
// used because gtest's ASSERT macros need a function returning void; a failure here is reported
// but the test runs on.
Client& ChattyCreator(Cluster& cluster, const std::string& nickname, const std::string& room,
                      RoomOptions options = {}) {
  Client& c = cluster.Connected(nickname, Chatty(nickname));
  EXPECT_TRUE(c.CreateRoom(room, options));
  EXPECT_TRUE(cluster.Pump([&] { return c.InRoom(); })) << nickname;
  return c;
}

// Uses the same short ping interval as the creator, so that this client is not taken for a silent
// one while another member is cut off.
Client& ChattyJoiner(Cluster& cluster, const std::string& nickname, const std::string& room) {
  Client& c = cluster.Connected(nickname, Chatty(nickname));
  EXPECT_TRUE(c.JoinRoom(room));
  EXPECT_TRUE(cluster.Pump([&] { return c.InRoom(); })) << nickname;
  return c;
}

// A protocol-level member that joins (or creates) a room, remembers its rejoin ticket and can be cut
// off by its transport's fault switch.
struct RawMember {
  // Waits for the Welcome so that Join or Create can be sent straight after construction. The step
  // registered below captures this, so a RawMember must stay where it was built and must end
  // before its cluster does; the tests declare it after the cluster for that reason.
  RawMember(Cluster& cluster, const std::string& nickname)
      : cluster(cluster), peer(&cluster.AddRawPeer(nickname)) {
    EXPECT_TRUE(cluster.Pump([&] { return peer->Last<Welcome>() != nullptr; }));
    // Keeps itself heard like a sound client until it is cut off.
    cluster.steps.push_back([this] {
      const auto now = std::chrono::steady_clock::now();
      if (cutOff || now - lastPing < std::chrono::milliseconds(50)) return;
      lastPing = now;
      for (RawPeer* p : peers) p->Send(Ping{});
    });
  }
  // Empties the whole step list, including steps of other RawMembers. The members of a test go out
  // of scope together, ahead of the cluster, so none of them still needs its step by then.
  ~RawMember() { cluster.steps.clear(); }
  void Join(const std::string& room) {
    JoinRoom join;
    join.name = room;
    peer->Send(join);
    Settle();
  }
  void Create(const std::string& room, uint32_t maxPlayers = 0) {
    CreateRoom create;
    create.name = room;
    create.maxPlayers = maxPlayers;
    peer->Send(create);
    Settle();
  }
  // The ticket is the signal that joining is complete, and the actor number is read only after it.
  // With a grace period of 0 no ticket is sent and this would time out, so that case has to use a
  // plain RawPeer.
  void Settle() {
    EXPECT_TRUE(cluster.Pump([&] { return peer->Last<RejoinTicket>() != nullptr; }));
    if (const RoomJoined* joined = peer->Last<RoomJoined>()) actor = joined->actor;
    if (const RejoinTicket* t = peer->Last<RejoinTicket>()) ticket = t->ticket;
  }
  // Everything the server sends is lost from now on: to the server this member falls silent.
  void CutOff() {
    FaultConfig faults;
    // A rate of 1.0 loses every datagram. No disconnect is announced, so the server has to find
    // out through its client timeout.
    faults.dropRate = 1.0;
    peer->transport.SetFaults(faults);
    cutOff = true;
    std::erase(peers, peer);
  }
  // A new connection of the same user asks for the slot back.
  RawPeer& Return(const std::string& room, const std::string& withTicket, const std::string& asUser = {}) {
    RawPeer& again = cluster.AddRawPeer(asUser.empty() ? peer->nickname : asUser);
    EXPECT_TRUE(cluster.Pump([&] { return again.Last<Welcome>() != nullptr; }));
    RejoinRoom rejoin;
    rejoin.name = room;
    rejoin.ticket = withTicket;
    again.Send(rejoin);
    // Either answer ends the wait, and callers look at which one came. They read the RoomJoined
    // and the replayed members and objects right after this returns, so they count on those being
    // there by the time the ticket is.
    EXPECT_TRUE(cluster.Pump(
        [&] { return again.Last<RejoinTicket>() != nullptr || again.Last<Refused>() != nullptr; }));
    peers.push_back(&again);
    return again;
  }
  Cluster& cluster;
  RawPeer* peer;
  // Stays 0 until Settle has seen a RoomJoined, which is why tests check for a value other than 0.
  int32_t actor = 0;
  std::string ticket;
  bool cutOff = false;
  // Must stay declared after peer: members are initialised in declaration order, and this
  // initialiser copies peer.
  std::vector<RawPeer*> peers{peer};
  std::chrono::steady_clock::time_point lastPing{};
};

TEST(RejoinTest, ADroppedMemberKeepsItsSlotPropertiesAndObjectsAndTakesThemBackWithItsTicket) {
  Cluster cluster(QuickDropConfig());
  RoomOptions options;
  // Host and Rae fill the room exactly, so a third player can get in only if Rae's slot has been
  // given up.
  options.maxPlayers = 2;
  Client& host = ChattyCreator(cluster, "Host", "r", options);
  Recorder& rh = cluster.EventsOf(host);
  RawMember rae(cluster, "Rae");
  rae.Join("r");
  ASSERT_NE(rae.actor, 0);
  ASSERT_EQ(rae.ticket.size(), 32u) << "128 random bits as hex";

  SetPlayerProperties props;
  props.actor = rae.actor;
  props.properties = {{"hp", Value(int32_t{75})}};
  rae.peer->Send(props);
  Instantiate spawn;
  // View ids are grouped by actor: actor 2, for instance, would use 2 * VIEW_IDS_PER_ACTOR + 1
  // here.
  spawn.viewId = rae.actor * VIEW_IDS_PER_ACTOR + 1;
  spawn.templateName = "Knight";
  rae.peer->Send(spawn);
  // The object and the property must have reached the host before the cut, or the later checks
  // that they outlive it would mean nothing.
  ASSERT_TRUE(cluster.Pump([&] {
    const Player* p = host.FindPlayer(rae.actor);
    return host.NetworkObjects().count(spawn.viewId) && p && TableGet(p->properties, "hp").AsInt() == 75;
  }));

  rae.CutOff();
  ASSERT_TRUE(cluster.Pump([&] { return cluster.LogsContain("slot kept"); }, 3000));
  // The absence of a message cannot be waited for, so this leaves 100 ms in which a mistaken
  // PlayerLeft or Destroy would show up.
  cluster.PumpFor(100);
  EXPECT_FALSE(rh.Has("PlayerLeft " + std::to_string(rae.actor)));
  EXPECT_EQ(rh.destroyed.size(), 0u);
  EXPECT_EQ(host.CurrentRoom()->PlayerCount(), 2);

  // The kept slot still counts against the capacity.
  Client& third = cluster.Connected("Third", Chatty("Third"));
  third.JoinRoom("r");
  Recorder& rt = cluster.EventsOf(third);
  ASSERT_TRUE(cluster.Pump([&] { return rt.Has("JoinRoomFailed"); }));
  EXPECT_EQ(rt.failures.back().code, static_cast<uint16_t>(RoomError::RoomFull));

  RawPeer& back = rae.Return("r", rae.ticket);
  ASSERT_NE(back.Last<RoomJoined>(), nullptr);
  EXPECT_EQ(back.Last<RoomJoined>()->actor, rae.actor);
  EXPECT_FALSE(back.Last<RoomJoined>()->created);
  bool sawOwnProperties = false;
  // The state is replayed as one RoomMember per player, so the list is searched for the member's
  // own actor number. The flag is assigned rather than combined, so the last matching message
  // decides.
  for (const AnyMessage& m : back.messages) {
    if (auto* member = std::get_if<RoomMember>(&m); member && member->actor == rae.actor) {
      sawOwnProperties = TableGet(member->properties, "hp").AsInt() == 75;
    }
  }
  EXPECT_TRUE(sawOwnProperties);
  ASSERT_NE(back.Last<Spawned>(), nullptr);
  EXPECT_EQ(back.Last<Spawned>()->viewId, spawn.viewId);
  EXPECT_EQ(back.Last<Spawned>()->owner, rae.actor);
  EXPECT_NE(back.Last<RejoinTicket>()->ticket, rae.ticket) << "a fresh ticket for the next drop";
  ASSERT_TRUE(cluster.Pump([&] { return cluster.LogsContain("rejoined"); }));
  EXPECT_TRUE(host.NetworkObjects().count(spawn.viewId));
  EXPECT_FALSE(rh.Has("PlayerLeft " + std::to_string(rae.actor)));
  // Whoever holds a ticket can present it, so neither the spent one nor its replacement may appear
  // in the log.
  EXPECT_FALSE(cluster.LogsContain(rae.ticket));
  EXPECT_FALSE(cluster.LogsContain(back.Last<RejoinTicket>()->ticket));

  // The returned member is a member again: what it streams reaches the others.
  Stream s;
  s.viewId = spawn.viewId;
  s.sequence = 1;
  s.data = {Value(int32_t{3})};
  back.Send(s);
  EXPECT_TRUE(cluster.Pump([&] { return !rh.streams.empty() && rh.streams.back().first == spawn.viewId; }));
}

TEST(RejoinTest, TheOthersHearTheMemberGoInactiveAndComeBackNotLeave) {
  Cluster cluster(QuickDropConfig());
  ChattyCreator(cluster, "Host", "r");
  RawMember watcher(cluster, "Watcher");
  watcher.Join("r");
  RawMember rae(cluster, "Rae");
  rae.Join("r");
  rae.CutOff();
  // Searches everything the watcher has received so far, so a notice that arrived before the wait
  // began still counts. The watcher is a raw peer because the test looks for the MemberActivity
  // message itself.
  auto activity = [&](bool active) {
    for (const AnyMessage& m : watcher.peer->messages) {
      if (auto* a = std::get_if<MemberActivity>(&m); a && a->actor == rae.actor && a->active == active)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(cluster.Pump([&] { return activity(false); }, 3000));
  rae.Return("r", rae.ticket);
  ASSERT_TRUE(cluster.Pump([&] { return activity(true); }));
  EXPECT_EQ(watcher.peer->Count<PlayerLeft>(), 0);
}

TEST(RejoinTest, AfterTheGracePeriodTheMemberLeavesAsUsualAndItsObjectsGo) {
  // The silence is noticed after about 300 ms and the grace period adds another 300, so the leave
  // is due at roughly 600 ms, well inside the 4000 ms limit below.
  Cluster cluster(QuickDropConfig(300));
  Client& host = ChattyCreator(cluster, "Host", "r");
  Recorder& rh = cluster.EventsOf(host);
  RawMember rae(cluster, "Rae");
  rae.Join("r");
  Instantiate spawn;
  spawn.viewId = rae.actor * VIEW_IDS_PER_ACTOR + 1;
  spawn.templateName = "Knight";
  rae.peer->Send(spawn);
  ASSERT_TRUE(cluster.Pump([&] { return host.NetworkObjects().count(spawn.viewId) == 1; }));
  rae.CutOff();
  ASSERT_TRUE(cluster.Pump([&] { return rh.Has("PlayerLeft " + std::to_string(rae.actor)); }, 4000));
  EXPECT_TRUE(rh.Has("Destroy " + std::to_string(spawn.viewId)));
  EXPECT_EQ(host.NetworkObjects().count(spawn.viewId), 0u);
  EXPECT_EQ(host.CurrentRoom()->PlayerCount(), 1);
  EXPECT_TRUE(cluster.LogsContain("did not return within the grace period"));

  RawPeer& late = rae.Return("r", rae.ticket);
  ASSERT_NE(late.Last<Refused>(), nullptr);
  EXPECT_EQ(late.Last<Refused>()->code, static_cast<uint16_t>(RoomError::InvalidTicket));
  // The code is InvalidTicket for each kind of bad ticket, so only the text shows that the server
  // still recognises this one as expired rather than unknown.
  EXPECT_NE(late.Last<Refused>()->message.find("expired"), std::string::npos)
      << late.Last<Refused>()->message;
  EXPECT_EQ(late.Last<RoomJoined>(), nullptr);
}

TEST(RejoinTest, WithoutAGracePeriodADroppedMemberLeavesAtOnceAndGetsNoTicket) {
  Cluster cluster(QuickDropConfig(0));
  Client& host = ChattyCreator(cluster, "Host", "r");
  Recorder& rh = cluster.EventsOf(host);
  RawPeer& raw = cluster.AddRawPeer("Rae");
  ASSERT_TRUE(cluster.Pump([&] { return raw.Last<Welcome>() != nullptr; }));
  JoinRoom join;
  join.name = "r";
  raw.Send(join);
  ASSERT_TRUE(cluster.Pump([&] { return raw.Last<RoomReady>() != nullptr; }));
  // Gives a ticket that should not exist 50 ms to arrive before its absence is checked.
  cluster.PumpFor(50);
  EXPECT_EQ(raw.Count<RejoinTicket>(), 0);
  const int32_t actor = raw.Last<RoomJoined>()->actor;
  FaultConfig faults;
  faults.dropRate = 1.0;
  raw.transport.SetFaults(faults);
  ASSERT_TRUE(cluster.Pump([&] { return rh.Has("PlayerLeft " + std::to_string(actor)); }, 3000));
}

TEST(RejoinTest, TicketsThatAreWrongOfAnotherUserForAnotherRoomOrReusedAreRefusedWithTheirCause) {
  Cluster cluster(QuickDropConfig());
  ChattyCreator(cluster, "Host", "r");
  ChattyCreator(cluster, "Other", "elsewhere");
  RawMember rae(cluster, "Rae");
  rae.Join("r");
  rae.CutOff();
  ASSERT_TRUE(cluster.Pump([&] { return cluster.LogsContain("slot kept"); }, 3000));

  // All cases end in the same error code, so cause holds the words that must appear in the message
  // to tell them apart. An empty user means the ticket's real owner.
  struct Case {
    const char* what;
    std::string room, ticket, user;
    const char* cause;
  };
  // The made up ticket has the 32 characters of a real one, so it is not its length that gives it
  // away.
  const std::vector<Case> cases = {
      {"made up", "r", std::string(32, 'a'), "", "unknown"},
      {"empty", "r", "", "", "unknown"},
      {"of another user", "r", rae.ticket, "Mallory", "another user"},
      {"for another room", "elsewhere", rae.ticket, "", "another room"},
  };
  for (const Case& c : cases) {
    RawPeer& tried = rae.Return(c.room, c.ticket, c.user);
    ASSERT_NE(tried.Last<Refused>(), nullptr) << c.what;
    EXPECT_EQ(tried.Last<Refused>()->operation, static_cast<uint8_t>(Operation::RejoinRoom)) << c.what;
    EXPECT_EQ(tried.Last<Refused>()->code, static_cast<uint16_t>(RoomError::InvalidTicket)) << c.what;
    EXPECT_NE(tried.Last<Refused>()->message.find(c.cause), std::string::npos)
        << c.what << ": " << tried.Last<Refused>()->message;
    EXPECT_EQ(tried.Last<RoomJoined>(), nullptr) << c.what;
  }

  // None of those spent the ticket; its owner still gets the slot, once.
  RawPeer& back = rae.Return("r", rae.ticket);
  ASSERT_NE(back.Last<RoomJoined>(), nullptr);
  EXPECT_EQ(back.Last<RoomJoined>()->actor, rae.actor);
  // Return did not update rae.ticket, so this offers the ticket that was just spent; the fresh one
  // is among the messages of back.
  RawPeer& again = rae.Return("r", rae.ticket);
  ASSERT_NE(again.Last<Refused>(), nullptr);
  EXPECT_NE(again.Last<Refused>()->message.find("already used"), std::string::npos);
}

TEST(RejoinTest, AMasterClientThatDropsHandsTheRoleOverAndComesBackAsAMember) {
  Cluster cluster(QuickDropConfig());
  RawMember max(cluster, "Max");
  max.Create("r");
  Client& ann = ChattyJoiner(cluster, "Ann", "r");
  Recorder& ra = cluster.EventsOf(ann);
  ASSERT_EQ(ann.CurrentRoom()->masterClientActor, max.actor);

  max.CutOff();
  // The role moves as soon as the drop is noticed: the wait ends after 3 s at most, while Max's
  // slot is kept for 20 s.
  ASSERT_TRUE(cluster.Pump([&] { return ann.IsMasterClient(); }, 3000));
  // The room goes on under its new master client.
  ASSERT_TRUE(ann.SetRoomProperties({{"round", Value(int32_t{2})}}));
  ASSERT_TRUE(cluster.Pump([&] { return TableGet(ann.CurrentRoom()->properties, "round").AsInt() == 2; }));

  RawPeer& back = max.Return("r", max.ticket);
  ASSERT_NE(back.Last<RoomJoined>(), nullptr);
  EXPECT_EQ(back.Last<RoomJoined>()->actor, max.actor);
  // The rejoin must report the room as it is now: Ann is the master client and round is 2, both
  // changed while Max was away.
  EXPECT_EQ(back.Last<RoomJoined>()->masterActor, ann.LocalActorNumber());
  EXPECT_EQ(TableGet(back.Last<RoomJoined>()->properties, "round").AsInt(), 2);
  // Allows time for a late handover back to Max, which must not happen.
  cluster.PumpFor(100);
  EXPECT_TRUE(ann.IsMasterClient());
  EXPECT_FALSE(ra.Has("PlayerLeft " + std::to_string(max.actor)));
  EXPECT_EQ(ann.CurrentRoom()->PlayerCount(), 2);
}

}  // namespace
}  // namespace roomnet::testing
