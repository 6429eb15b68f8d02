/*
 * Runs real servers and clients in one process and checks the room state each client ends up
 * holding: properties, user ids, master role and settings. A client call only starts a request, so
 * each test issues calls, pumps the cluster until the awaited result shows, then reads the
 * client's room or its Recorder. Creator and Joiner return once their client is in the room, so
 * actor numbers follow the order of these calls, starting at 1.
 */
#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

TEST(RoomStateTest, PropertyChangesArriveInSendOrderAndLateJoinersGetTheFullTables) {
  Cluster cluster;
  RoomOptions options;
  // "St" exists from creation with 0, so the later write of 1 replaces a value while "counter" and
  // "G" are added as new keys.
  options.customProperties = {{"St", Value(uint8_t{0})}};
  Client& host = cluster.Creator("Host", "room", options);
  Client& guest = cluster.Joiner("Guest", "room");
  for (int32_t i = 1; i <= 20; ++i) host.SetRoomProperties({{"counter", Value(i)}});
  host.SetRoomProperties({{"St", Value(uint8_t{1})}, {"G", Value("Dm")}});
  // A null value deletes its key. The change event still carries "G" with null, as checked below,
  // but the stored table no longer has the key.
  host.SetRoomProperties({{"G", Value()}});  // removed again
  guest.SetLocalPlayerProperties({{"St", Value(uint8_t{1})}});
  // Together with the guest's own write above, this makes the two player changes the guest waits
  // for.
  host.SetPlayerProperties(guest.LocalActorNumber(), {{"T", Value(uint8_t{2})}});

  Recorder& r = cluster.EventsOf(guest);
  // 22 room changes are 20 counter writes, the write of "St" and "G", and the removal of "G".
  // Waiting for the exact count means each call must give one event, unmerged.
  ASSERT_TRUE(cluster.Pump([&] { return r.roomChanges.size() == 22 && r.playerChanges.size() == 2; }));
  for (int32_t i = 1; i <= 20; ++i) EXPECT_EQ(TableGet(r.roomChanges[i - 1], "counter").AsInt(), i);
  // Indexes 0 to 19 hold the counter writes, so 20 is the two-key write and 21 the removal.
  EXPECT_EQ(TableGet(r.roomChanges[20], "St").AsByte(), 1);
  EXPECT_TRUE(r.roomChanges[21].at("G").IsNull());

  // The host applies the same changes through the same broadcast.
  ASSERT_TRUE(cluster.Pump([&] { return cluster.EventsOf(host).roomChanges.size() == 22; }));
  const Table expected = {{"St", Value(uint8_t{1})}, {"counter", Value(int32_t{20})}};
  EXPECT_EQ(host.CurrentRoom()->properties, expected);
  EXPECT_EQ(guest.CurrentRoom()->properties, expected);

  Client& late = cluster.Joiner("Late", "room");
  // Nothing is pumped after Joiner returns, so the full tables must already be there when the
  // client counts as being in the room.
  EXPECT_EQ(late.CurrentRoom()->properties, expected);
  const Player* g = late.FindPlayer(guest.LocalActorNumber());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->properties, (Table{{"St", Value(uint8_t{1})}, {"T", Value(uint8_t{2})}}));
  EXPECT_EQ(g->nickname, "Guest");
  EXPECT_EQ(late.CurrentRoom()->PlayerCount(), 3);
  EXPECT_EQ(late.MasterClient()->actorNumber, host.LocalActorNumber());
  EXPECT_TRUE(cluster.EventsOf(late).roomChanges.empty()) << "a snapshot is state, not change events";
}

TEST(RoomStateTest, UserIdsAreSharedOnlyWhenTheRoomPublishesThem) {
  Cluster cluster;
  RoomOptions published;
  published.publishUserId = true;
  cluster.Creator("Pub", "published", published);
  Client& a = cluster.Joiner("A", "published");
  cluster.Creator("Priv", "private");
  Client& b = cluster.Joiner("B", "private");
  // Actor 1 is the creator of each room. The two rooms differ in publishUserId, which the second
  // leaves at its default.
  EXPECT_EQ(a.FindPlayer(1)->userId, "user-Pub");
  EXPECT_EQ(b.FindPlayer(1)->userId, "");
  EXPECT_EQ(b.LocalPlayer()->userId, "user-B") << "a member always knows its own";
}

TEST(RoomStateTest, TheLowestActorBecomesMasterWhenTheMasterLeaves) {
  Cluster cluster;
  Client& a = cluster.Creator("A", "room");
  Client& b = cluster.Joiner("B", "room");
  Client& c = cluster.Joiner("C", "room");
  EXPECT_TRUE(a.IsMasterClient());
  EXPECT_EQ(b.LocalActorNumber(), 2);
  EXPECT_EQ(c.LocalActorNumber(), 3);
  // The master is actor 1, so with 2 and 3 left the role must pass to 2.
  a.LeaveRoom();
  // B and C learn of the change separately, so both are awaited. C's master pointer is tested
  // before it is read because it may be null in between.
  ASSERT_TRUE(cluster.Pump(
      [&] { return b.IsMasterClient() && c.MasterClient() && c.MasterClient()->actorNumber == 2; }));
  // Comparing the whole list also proves that C was told once, not once for the leave and again
  // for the handover.
  EXPECT_EQ(cluster.EventsOf(c).masters, (std::vector<int32_t>{2}));
  EXPECT_FALSE(c.IsMasterClient());
}

TEST(RoomStateTest, TheMasterHandsOverOnRequestAndOthersCannot) {
  Cluster cluster;
  Client& a = cluster.Creator("A", "room");
  Client& b = cluster.Joiner("B", "room");
  Client& c = cluster.Joiner("C", "room");
  // True means only that the request went out. The client does not check the role here, and the
  // refusal comes back later as an event.
  ASSERT_TRUE(b.SetMasterClient(c.LocalActorNumber()));
  Recorder& rb = cluster.EventsOf(b);
  ASSERT_TRUE(cluster.Pump([&] { return rb.Has("Refused SetMasterClient"); }));
  EXPECT_EQ(rb.refusals[0].code, static_cast<uint16_t>(RoomError::NotAllowed));
  EXPECT_TRUE(a.IsMasterClient());

  ASSERT_TRUE(a.SetMasterClient(c.LocalActorNumber()));
  ASSERT_TRUE(cluster.Pump(
      [&] { return c.IsMasterClient() && b.MasterClient()->actorNumber == 3 && !a.IsMasterClient(); }));
  // The old master, the new one and the bystander each record one change to actor 3. B's refused
  // request must have left no entry in these lists.
  for (Client* client : {&a, &b, &c}) {
    EXPECT_EQ(cluster.EventsOf(*client).masters, (std::vector<int32_t>{3}));
  }
}

TEST(RoomStateTest, WritesOnlyTheMasterMayMakeAreRefusedForOthers) {
  Cluster cluster;
  RoomOptions options;
  options.maxPlayers = 5;
  options.customProperties = {{"k", Value(int32_t{1})}};
  Client& host = cluster.Creator("Host", "room", options);
  Client& guest = cluster.Joiner("Guest", "room");
  Client& other = cluster.Joiner("Other", "room");
  // One write the guest may not make: act returns whether the request was sent, and op is the
  // operation the refusal must name.
  struct Case {
    std::string what;
    std::function<bool()> act;
    Operation op;
  };
  const std::vector<Case> cases = {
      {"room properties",
       [&] {
         return guest.SetRoomProperties({{"k", Value(int32_t{2})}});
       },
       Operation::SetRoomProperties},
      {"close", [&] { return guest.SetRoomOpen(false); }, Operation::SetRoomSettings},
      {"hide", [&] { return guest.SetRoomVisible(false); }, Operation::SetRoomSettings},
      {"capacity", [&] { return guest.SetMaxPlayers(2); }, Operation::SetRoomSettings},
      {"password", [&] { return guest.SetRoomPassword("mine"); }, Operation::SetRoomSettings},
      {"other's properties",
       [&] {
         return guest.SetPlayerProperties(other.LocalActorNumber(), {{"T", Value(uint8_t{1})}});
       },
       Operation::SetPlayerProperties},
  };
  Recorder& r = cluster.EventsOf(guest);
  for (const Case& c : cases) {
    // Cases run one at a time, and each must add exactly one refusal. That ties the last refusal
    // to the current case, so a missing reply can't be hidden by the next one.
    const size_t before = r.refusals.size();
    ASSERT_TRUE(c.act()) << c.what;
    ASSERT_TRUE(cluster.Pump([&] { return r.refusals.size() == before + 1; })) << c.what;
    EXPECT_EQ(r.refusals.back().op, c.op) << c.what;
    EXPECT_EQ(r.refusals.back().code, static_cast<uint16_t>(RoomError::NotAllowed)) << c.what;
  }
  // Gives a change that was wrongly broadcast time to reach the third member before its view is
  // checked.
  cluster.PumpFor(30);
  const JoinedRoom& seen = *other.CurrentRoom();
  // Still the value from creation; the guest's attempt to write 2 must not show.
  EXPECT_EQ(TableGet(seen.properties, "k").AsInt(), 1);
  EXPECT_TRUE(seen.isOpen);
  EXPECT_TRUE(seen.isVisible);
  EXPECT_FALSE(seen.hasPassword);
  EXPECT_EQ(seen.maxPlayers, 5);
  EXPECT_TRUE(other.LocalPlayer()->properties.empty());
  EXPECT_TRUE(cluster.EventsOf(other).roomChanges.empty());
  // The master may set anyone's player properties; a member its own.
  host.SetPlayerProperties(other.LocalActorNumber(), {{"T", Value(uint8_t{1})}});
  guest.SetLocalPlayerProperties({{"St", Value(uint8_t{1})}});
  EXPECT_TRUE(cluster.Pump([&] {
    // Actor 2 is the guest, seen here through the third member's copy of the room.
    return other.LocalPlayer()->properties.count("T") && other.FindPlayer(2)->properties.count("St");
  }));
}

TEST(RoomStateTest, TheMasterChangesTheRoomsSettingsForEveryone) {
  Cluster cluster;
  Client& host = cluster.Creator("Host", "room");
  Client& guest = cluster.Joiner("Guest", "room");
  host.SetMaxPlayers(2);
  host.SetLobbyKeys({"G"});
  host.SetRoomPassword("x");
  // The lobby keys were set between the two awaited changes, so they are expected to have arrived
  // once both of those show.
  ASSERT_TRUE(
      cluster.Pump([&] { return guest.CurrentRoom()->maxPlayers == 2 && guest.CurrentRoom()->hasPassword; }));
  EXPECT_EQ(guest.CurrentRoom()->lobbyKeys, (std::vector<std::string>{"G"}));
  // Connected is used instead of Joiner, because Joiner would report the expected failure to join
  // as a test failure.
  Client& third = cluster.Connected("Third");
  // The password is right, so the refusal must come from the capacity: host and guest already fill
  // 2 of 2 places.
  third.JoinRoom("room", "x");
  Recorder& r = cluster.EventsOf(third);
  ASSERT_TRUE(cluster.Pump([&] { return r.Has("JoinRoomFailed"); }));
  EXPECT_EQ(r.failures[0].code, static_cast<uint16_t>(RoomError::RoomFull));
}

TEST(RoomStateTest, PropertiesBeyondTheRoomsBoundAreRefusedWhole) {
  Cluster cluster;
  Client& host = cluster.Creator("Host", "room");
  // Each value alone fits a message; together they exceed what a room may store.
  for (int i = 0; i < 10; ++i) {
    // Each write uses a new key, "big0" to "big9", so the sizes add up instead of one value
    // replacing another.
    ASSERT_TRUE(
        host.SetRoomProperties({{"big" + std::to_string(i), Value(std::string(MAX_STRING_BYTES, 'x'))}}));
  }
  Recorder& r = cluster.EventsOf(host);
  // Each of the ten writes must end as either a change or a refusal. Waiting for a sum of 10
  // settles them all without fixing which write is the first to exceed the bound.
  ASSERT_TRUE(
      cluster.Pump([&] { return !r.refusals.empty() && r.roomChanges.size() + r.refusals.size() == 10; }));
  EXPECT_EQ(r.refusals[0].code, static_cast<uint16_t>(RoomError::PropertiesTooLarge));
  EXPECT_LE(EncodedSize(host.CurrentRoom()->properties), MAX_ROOM_PROPERTY_BYTES);
}

}  // namespace
}  // namespace roomnet::testing
