/*
 * Exercises what members send each other inside a room: remote calls, networked objects, state
 * streams and level loads. Most tests start from a Trio of joined clients, act through one of
 * them, pump the cluster, and compare what the others recorded. Where something must not arrive, a
 * test pumps for a fixed time, since there is no event to wait for. Some checks fail at once in
 * the calling client, while others need a raw peer to reach the server's own checks.
 */
#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

// View id for calls that belong to no instantiated object; the tests send to it without creating
// anything first.
constexpr int32_t MANAGER_VIEW = 999;

// A room with three members whose actor numbers are 1, 2 and 3 in the order they are made. The
// pointers stay valid when a test adds more clients, because the cluster holds each client in its
// own allocation, and they end with the cluster member.
struct Trio {
  Cluster cluster;
  Client* master;
  Client* b;
  Client* c;
  Trio() {
    master = &cluster.Creator("M", "room");
    b = &cluster.Joiner("B", "room");
    c = &cluster.Joiner("C", "room");
  }
  std::vector<Client*> All() { return {master, b, c}; }
  // Counts deliveries by method name, so calls in one test can be told apart as long as each uses
  // its own name.
  int CallsOf(Client* client, const std::string& method) {
    int n = 0;
    for (const RemoteCall& call : cluster.EventsOf(*client).calls) n += call.method == method ? 1 : 0;
    return n;
  }
};

TEST(ViewsTest, RemoteCallsReachExactlyTheirTargets) {
  Trio t;
  struct Case {
    std::string name;
    Client* sender;
    RpcTarget target;
    Client* targetClient;
    std::vector<int> expected;  // calls received by master, b, c
  };
  // The sender itself is part of All and is left out by Others. From B, All gives {1, 1, 1} and
  // Others gives {1, 0, 1}.
  const std::vector<Case> cases = {
      {"RpcAllFromB", t.b, RpcTarget::All, nullptr, {1, 1, 1}},
      {"RpcOthersFromB", t.b, RpcTarget::Others, nullptr, {1, 0, 1}},
      {"RpcMasterFromB", t.b, RpcTarget::MasterClient, nullptr, {1, 0, 0}},
      {"RpcMasterFromMaster", t.master, RpcTarget::MasterClient, nullptr, {1, 0, 0}},
      {"RpcTargetC", t.b, RpcTarget::Player, t.c, {0, 0, 1}},
      {"RpcTargetSelf", t.b, RpcTarget::Player, t.b, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    // An actor number matters only for RpcTarget::Player; the other targets pass 0.
    const int32_t targetActor = c.targetClient ? c.targetClient->LocalActorNumber() : 0;
    ASSERT_TRUE(
        c.sender->SendRpc(MANAGER_VIEW, c.name, c.target, {Value(int32_t{7}), Value("x")}, targetActor));
  }
  // A fixed wait, because a call delivered to a client outside its target must also have time to
  // show up.
  t.cluster.PumpFor(100);
  for (const Case& c : cases) {
    const std::vector<Client*> all = t.All();
    for (size_t i = 0; i < all.size(); ++i) {
      // The expected counts are in the order of All(): master, B, C. An exact match catches both a
      // missing and a doubled delivery.
      EXPECT_EQ(t.CallsOf(all[i], c.name), c.expected[i]) << c.name << " at client " << i;
    }
  }
  // Every call carries its sender and its values.
  for (const RemoteCall& call : t.cluster.EventsOf(*t.c).calls) {
    if (call.method != "RpcAllFromB") continue;
    EXPECT_EQ(call.senderActor, t.b->LocalActorNumber());
    EXPECT_EQ(call.viewId, MANAGER_VIEW);
    EXPECT_EQ(call.args, (Array{Value(int32_t{7}), Value("x")}));
  }
}

TEST(ViewsTest, RemoteCallsArriveInSendOrderAndNothingIsKeptForLateJoiners) {
  Trio t;
  for (int32_t i = 0; i < 100; ++i) t.b->SendRpc(1001, "RpcSeq", RpcTarget::All, {Value(i)});
  // The sender B is awaited too, since its own copy of a call to All must keep the same order as
  // the one C gets.
  ASSERT_TRUE(
      t.cluster.Pump([&] { return t.CallsOf(t.c, "RpcSeq") == 100 && t.CallsOf(t.b, "RpcSeq") == 100; }));
  for (Client* client : {t.b, t.c}) {
    int32_t expected = 0;
    for (const RemoteCall& call : t.cluster.EventsOf(*client).calls) {
      if (call.method == "RpcSeq") {
        // The counter moves on with each call, so a gap, a repeat or a swap among the values 0 to
        // 99 fails here.
        EXPECT_EQ(call.args[0].AsInt(), expected++);
      }
    }
  }
  Client& late = t.cluster.Joiner("Late", "room");
  t.cluster.PumpFor(30);
  EXPECT_TRUE(t.cluster.EventsOf(late).calls.empty());
}

TEST(ViewsTest, ACallToAMemberThatHasLeftReachesNobody) {
  Trio t;
  // Read before leaving, while the client still has its number in the room.
  const int32_t c = t.c->LocalActorNumber();
  t.c->LeaveRoom();
  // B must have dropped C from its member list first; otherwise the call would be sent to a member
  // it still knows.
  ASSERT_TRUE(t.cluster.Pump([&] { return t.b->FindPlayer(c) == nullptr; }));
  // Sending still reports success for an actor B no longer knows. The call is just delivered to
  // nobody.
  EXPECT_TRUE(t.b->SendRpc(MANAGER_VIEW, "RpcGone", RpcTarget::Player, {}, c));
  t.cluster.PumpFor(50);
  EXPECT_EQ(t.CallsOf(t.c, "RpcGone"), 0);
  EXPECT_EQ(t.CallsOf(t.master, "RpcGone"), 0);
}

TEST(ViewsTest, InstantiatedObjectsAreReplayedToLateJoinersAndLeaveWithTheirOwner) {
  Trio t;
  // The position and the data array are checked again on the late joiner's copy, to show that a
  // replay carries the original values.
  auto character = t.b->Instantiate("Character", {1, 2, 3}, {0, 0, 0, 1}, {Value(int32_t{42})});
  // The last argument makes this an object of the room instead of one owned by the member that
  // created it.
  auto pickup = t.master->Instantiate("Pickup", {5, 0, 5}, {}, {}, true);
  ASSERT_TRUE(character && pickup);
  // A view id carries its creator: dividing it by the size of an actor's range gives the actor
  // number.
  EXPECT_EQ(*character / VIEW_IDS_PER_ACTOR, t.b->LocalActorNumber());
  EXPECT_TRUE(t.b->IsMine(*character));
  EXPECT_FALSE(t.c->IsMine(*character));
  EXPECT_FALSE(t.b->Instantiate("Pickup", {}, {}, {}, true).has_value())
      << "room objects need the master client";
  // C made neither object, so it is told of both. B is told only of the pickup, as its own
  // character gives it no event.
  ASSERT_TRUE(t.cluster.Pump([&] { return t.cluster.EventsOf(*t.c).instantiated.size() == 2; }));
  EXPECT_TRUE(t.cluster.EventsOf(*t.b).instantiated.size() == 1) << "the creator makes its own copy";

  Client& late = t.cluster.Joiner("Late", "room");
  Recorder& rl = t.cluster.EventsOf(late);
  ASSERT_TRUE(t.cluster.Pump([&] { return rl.instantiated.size() == 2; }));
  // Picks the character by view id, so the test doesn't depend on the order of the replay.
  const NetworkObject& replayed =
      rl.instantiated[0].viewId == *character ? rl.instantiated[0] : rl.instantiated[1];
  EXPECT_EQ(replayed.templateName, "Character");
  EXPECT_EQ(replayed.ownerActor, t.b->LocalActorNumber());
  EXPECT_EQ(replayed.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(replayed.data, (Array{Value(int32_t{42})}));
  // The recorder appends events as they come, so a smaller index means an earlier event.
  const size_t joinedAt = std::find(rl.events.begin(), rl.events.end(), "JoinedRoom") - rl.events.begin();
  const size_t replayAt =
      std::find(rl.events.begin(), rl.events.end(), "Instantiate " + std::to_string(*character)) -
      rl.events.begin();
  EXPECT_LT(joinedAt, replayAt) << "objects are replayed after the join";

  // B's departure removes the character it owned, while the pickup stays, leaving one object with
  // each remaining client.
  t.b->LeaveRoom();
  ASSERT_TRUE(
      t.cluster.Pump([&] { return late.NetworkObjects().size() == 1 && t.c->NetworkObjects().size() == 1; }));
  EXPECT_EQ(rl.destroyed, (std::vector<int32_t>{*character}));
  EXPECT_TRUE(late.NetworkObjects().count(*pickup)) << "room objects stay with the room";
  const size_t destroyAt =
      std::find(rl.events.begin(), rl.events.end(), "Destroy " + std::to_string(*character)) -
      rl.events.begin();
  const size_t leftAt = std::find(rl.events.begin(), rl.events.end(), "PlayerLeft 2") - rl.events.begin();
  // The object goes before its owner does, so a listener can still look up the owner when it
  // handles the destroy.
  EXPECT_LT(destroyAt, leftAt);
}

TEST(ViewsTest, RoomObjectsFollowTheMasterClient) {
  Trio t;
  auto pickup = t.master->Instantiate("Pickup", {}, {}, {}, true);
  ASSERT_TRUE(pickup);
  ASSERT_TRUE(t.cluster.Pump([&] { return t.b->NetworkObjects().count(*pickup); }));
  // Ownership of a room object follows the master role: not B's now, but B's once the first master
  // has left, with no message about the object itself.
  EXPECT_FALSE(t.b->IsMine(*pickup));
  t.master->LeaveRoom();
  ASSERT_TRUE(t.cluster.Pump([&] { return t.b->IsMasterClient(); }));
  EXPECT_TRUE(t.b->IsMine(*pickup));
  // The new master can now stream and destroy an object it never created.
  EXPECT_TRUE(t.b->SendStream(*pickup, {Value(Vec3{1, 1, 1})}));
  ASSERT_TRUE(t.cluster.Pump([&] { return !t.cluster.EventsOf(*t.c).streams.empty(); }));
  ASSERT_TRUE(t.b->Destroy(*pickup));
  ASSERT_TRUE(t.cluster.Pump([&] { return t.c->NetworkObjects().empty(); }));
}

TEST(ViewsTest, OnlyTheOwnerMayDestroyOrStreamAnObject) {
  Trio t;
  auto character = t.b->Instantiate("Character", {}, {});
  ASSERT_TRUE(character);
  ASSERT_TRUE(t.cluster.Pump([&] { return t.c->NetworkObjects().count(*character); }));
  // These calls fail in the client itself, judged by its own view of who owns the object.
  EXPECT_FALSE(t.c->Destroy(*character));
  EXPECT_FALSE(t.c->SendStream(*character, {}));
  EXPECT_FALSE(t.master->Destroy(*character)) << "not a room object, so not the master's either";

  // A forged destroy and a forged stream from a raw member change nothing.
  RawPeer& raw = t.cluster.AddRawPeer("forger");
  // The welcome must arrive before the join is sent, and the room must be ready before any message
  // about its objects.
  ASSERT_TRUE(t.cluster.Pump([&] { return raw.Last<Welcome>() != nullptr; }));
  JoinRoom join;
  join.name = "room";
  raw.Send(join);
  ASSERT_TRUE(t.cluster.Pump([&] { return raw.Last<RoomReady>() != nullptr; }));
  Destroy destroy;
  destroy.viewId = *character;
  raw.Send(destroy);
  Stream stream;
  stream.viewId = *character;
  stream.sequence = 99;
  stream.data = {Value("forged")};
  raw.Send(stream);
  Instantiate clash;  // a view id in someone else's range
  clash.viewId = *character + 1;
  clash.templateName = "Character";
  raw.Send(clash);
  // Three messages give two refusals: the destroy and the instantiate are answered, while the
  // stream is dropped without a reply.
  ASSERT_TRUE(t.cluster.Pump([&] { return raw.Count<Refused>() == 2; }));
  t.cluster.PumpFor(30);
  EXPECT_TRUE(t.c->NetworkObjects().count(*character));
  EXPECT_TRUE(t.cluster.EventsOf(*t.c).streams.empty());
  // Still one object, so the clashing instantiate was not passed on to C either.
  EXPECT_EQ(t.c->NetworkObjects().size(), 1u);
  std::vector<uint16_t> codes;
  for (const AnyMessage& m : raw.messages) {
    if (auto* r = std::get_if<Refused>(&m)) codes.push_back(r->code);
  }
  EXPECT_EQ(codes, (std::vector<uint16_t>{static_cast<uint16_t>(RoomError::NotAllowed),
                                          static_cast<uint16_t>(RoomError::InvalidRequest)}));
}

TEST(ViewsTest, StreamsReachTheOthersAtTheSendRateNewestFirst) {
  Trio t;
  auto character = t.b->Instantiate("Character", {}, {});
  ASSERT_TRUE(character);
  ASSERT_TRUE(t.cluster.Pump([&] { return t.c->NetworkObjects().count(*character); }));
  // A high rate, so that updates sent about 3 ms apart are not held back by the send interval.
  t.b->SetSendRate(1000);
  for (int32_t i = 1; i <= 30; ++i) {
    ASSERT_TRUE(t.b->SendStream(*character, {Value(Vec3{float(i), 0, 0}), Value(i)}));
    t.cluster.PumpFor(3);
  }
  Recorder& rc = t.cluster.EventsOf(*t.c);
  // The second element holds the counter. The empty check has to come first, because back() on an
  // empty vector is undefined.
  ASSERT_TRUE(
      t.cluster.Pump([&] { return !rc.streams.empty() && rc.streams.back().second[1].AsInt() == 30; }));
  int32_t last = 0;
  for (const auto& [viewId, data] : rc.streams) {
    EXPECT_EQ(viewId, *character);
    // Values must rise but may skip: an update can be replaced by a newer one, so the test doesn't
    // ask for all 30.
    EXPECT_GT(data[1].AsInt(), last);
    last = data[1].AsInt();
  }
  EXPECT_TRUE(t.cluster.EventsOf(*t.b).streams.empty()) << "the owner does not hear its own stream";

  // Within one send interval only the newest update leaves.
  t.b->SetSendRate(5);
  t.b->SendStream(*character, {Value(int32_t{100})});
  t.cluster.PumpFor(5);
  const size_t before = rc.streams.size();
  for (int32_t i = 101; i <= 110; ++i) t.b->SendStream(*character, {Value(i)});
  // The low rate makes the interval long, hence the longer timeout. Waiting for 110 shows that the
  // last of the ten updates is the one that survives.
  ASSERT_TRUE(t.cluster.Pump([&] { return rc.streams.back().second[0].AsInt() == 110; }, 3000));
  // The ten updates may add one event at most; more would mean that older values were sent as
  // well.
  EXPECT_LE(rc.streams.size(), before + 1);
}

TEST(ViewsTest, ReorderedStreamUpdatesNeverGoBackInTime) {
  Trio t;
  FaultConfig faults;
  // Updates leave about 2 ms apart, so a delay varying by up to 40 ms lets later ones overtake
  // earlier ones. The fixed seed keeps the sequence of faults repeatable.
  faults.jitterMs = 40;
  faults.seed = 7;
  // Set after the Trio has joined, so the faults don't affect connecting and joining.
  t.b->SetFaults(faults);
  t.cluster.server().SetFaults(faults);
  auto character = t.b->Instantiate("Character", {}, {});
  ASSERT_TRUE(t.cluster.Pump([&] { return t.c->NetworkObjects().count(*character); }));
  t.b->SetSendRate(1000);
  for (int32_t i = 1; i <= 60; ++i) {
    t.b->SendStream(*character, {Value(i)});
    t.cluster.PumpFor(2);
  }
  t.cluster.PumpFor(150);
  Recorder& rc = t.cluster.EventsOf(*t.c);
  ASSERT_FALSE(rc.streams.empty());
  int32_t last = 0;
  for (const auto& [viewId, data] : rc.streams) {
    // A late update must be dropped, not delivered out of order, so the recorded values can only
    // rise.
    EXPECT_GT(data[0].AsInt(), last);
    last = data[0].AsInt();
  }
  // Without this check the test would also pass if nothing had been reordered.
  EXPECT_GT(t.c->Traffic().staleStreamsDropped, 0u) << "the jitter did reorder some updates";
}

TEST(ViewsTest, LevelLoadsHoldIncomingMessagesUntilTheLevelIsLoaded) {
  Trio t;
  ASSERT_FALSE(t.b->LoadLevel("Arena")) << "only the master loads levels";
  ASSERT_TRUE(t.master->LoadLevel("Arena"));
  t.master->SendRpc(MANAGER_VIEW, "RpcAfterLoad", RpcTarget::Others);
  Recorder& rb = t.cluster.EventsOf(*t.b);
  // Receiving the level change stops B's message queue by itself. The call sent right after it
  // must then wait.
  ASSERT_TRUE(t.cluster.Pump([&] { return rb.Has("LoadLevel Arena"); }));
  EXPECT_FALSE(t.b->IsMessageQueueRunning());
  t.cluster.PumpFor(50);
  EXPECT_EQ(t.CallsOf(t.b, "RpcAfterLoad"), 0) << "held while the level loads";
  // Restarting the queue is how the application says the level has loaded; held messages are
  // delivered from then on.
  t.b->SetMessageQueueRunning(true);
  ASSERT_TRUE(t.cluster.Pump([&] { return t.CallsOf(t.b, "RpcAfterLoad") == 1; }));
  EXPECT_EQ(t.b->CurrentRoom()->level, "Arena");
  EXPECT_TRUE(t.cluster.EventsOf(*t.master).Has("LoadLevel Arena")) << "the master loads it too";

  // Objects made in the level reach a late joiner after it has loaded the level.
  t.master->SetMessageQueueRunning(true);
  // The same level change held the queues of the master and C, so the test restarts them before C
  // creates an object.
  t.c->SetMessageQueueRunning(true);
  auto character = t.c->Instantiate("Character", {}, {});
  ASSERT_TRUE(character);
  t.cluster.PumpFor(30);
  Client& late = t.cluster.Joiner("Late", "room");
  Recorder& rl = t.cluster.EventsOf(late);
  // A late joiner is told of the current level too, and its queue stops just as it did for the
  // members already there.
  ASSERT_TRUE(t.cluster.Pump([&] { return rl.Has("LoadLevel Arena"); }));
  t.cluster.PumpFor(30);
  EXPECT_TRUE(rl.instantiated.empty()) << "not before the level has loaded";
  late.SetMessageQueueRunning(true);
  ASSERT_TRUE(t.cluster.Pump([&] { return rl.instantiated.size() == 1; }));
  EXPECT_EQ(rl.instantiated[0].viewId, *character);
}

TEST(ViewsTest, LoadingANewLevelForgetsTheObjectsOfTheOldOne) {
  Trio t;
  for (Client* c : t.All()) c->SetMessageQueueRunning(true);
  auto old = t.b->Instantiate("Character", {}, {});
  ASSERT_TRUE(old);
  // Lets the character reach the others first, so that the level change has something to clear.
  t.cluster.PumpFor(20);
  t.master->LoadLevel("Second");
  ASSERT_TRUE(t.cluster.Pump([&] { return t.cluster.EventsOf(*t.c).Has("LoadLevel Second"); }));
  t.c->SetMessageQueueRunning(true);
  // C got no destroy request for the character; the level change alone must have emptied its
  // table.
  EXPECT_TRUE(t.c->NetworkObjects().empty());
  Client& late = t.cluster.Joiner("Late", "room");
  late.SetMessageQueueRunning(true);
  t.cluster.PumpFor(40);
  EXPECT_TRUE(t.cluster.EventsOf(late).instantiated.empty());
}

}  // namespace
}  // namespace roomnet::testing
