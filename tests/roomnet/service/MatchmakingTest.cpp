/*
 * Exercises creating, listing and joining rooms through a Cluster. A client's request returns a
 * bool at once, while its outcome arrives later as an event during cluster.Pump. The tests
 * therefore send a request, pump until the client's Recorder holds the expected event, and then
 * compare the error code or the room joined. Where server limits matter, the config is changed
 * before the Cluster is built from it.
 */
#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

// Distinctive enough that finding it in captured bytes or logs means a leak and not a chance
// match. It contains lower-case letters, which the upper-cased variant in the first test relies
// on.
constexpr const char* PASSWORD = "pw-Zq81-secret";

TEST(MatchmakingTest, APasswordIsCheckedOnEveryJoinByName) {
  Cluster cluster;
  RoomOptions options;
  options.password = PASSWORD;
  cluster.Creator("Host", "locked", options);
  struct Case {
    std::string password;
    bool joins;
  };
  // The third entry differs from the real password in case alone, so it shows that the comparison
  // is case-sensitive. The empty one shows that leaving the password out is refused like a wrong
  // one.
  const std::vector<Case> cases = {
      {"wrong", false}, {"", false}, {"PW-ZQ81-SECRET", false}, {PASSWORD, true}};
  int n = 0;
  for (const Case& c : cases) {
    // A new client for each case starts with its own recorder, so the single failure expected
    // below can come from this case alone.
    Client& guest = cluster.Connected("Guest" + std::to_string(n++));
    ASSERT_TRUE(guest.JoinRoom("locked", c.password));
    Recorder& r = cluster.EventsOf(guest);
    // Waiting for either outcome lets a wrong result show up in the checks below instead of as a
    // pump that runs out of time.
    ASSERT_TRUE(cluster.Pump([&] { return r.Has("JoinedRoom") || r.Has("JoinRoomFailed"); }));
    if (c.joins) {
      EXPECT_TRUE(guest.InRoom());
      EXPECT_TRUE(guest.CurrentRoom()->hasPassword);
    } else {
      ASSERT_EQ(r.failures.size(), 1u) << "password " << c.password;
      EXPECT_EQ(r.failures[0].code, static_cast<uint16_t>(RoomError::WrongPassword));
      EXPECT_EQ(guest.State(), ClientState::ConnectedToMaster) << "a refused join stays on the master";
    }
  }
}

TEST(MatchmakingTest, ThePasswordNeverReachesAnotherClientNorTheLog) {
  Cluster cluster;
  // A lobby member and a member of the room see everything the server sends them.
  RawPeer& watcher = cluster.AddRawPeer("watcher");
  // The handshake has to be answered before the peer can ask for anything, so the lobby request
  // waits for the Welcome.
  ASSERT_TRUE(cluster.Pump([&] { return watcher.Last<Welcome>() != nullptr; }));
  watcher.Send(JoinLobby{});
  RoomOptions options;
  options.password = PASSWORD;
  // Publishing R to the lobby puts "Title" in front of the watcher. Without it the check that the
  // watcher receives room strings would fail, and the missing password would prove nothing.
  options.lobbyKeys = {"R"};
  options.customProperties = {{"R", Value("Title")}};
  Client& host = cluster.Creator("Host", "locked", options);
  host.SetRoomPassword(PASSWORD);  // set again while in the room, as a settings change
  ASSERT_TRUE(cluster.Pump([&] { return watcher.Count<RoomList>() >= 2; }));

  RawPeer& member = cluster.AddRawPeer("member");
  ASSERT_TRUE(cluster.Pump([&] { return member.Last<Welcome>() != nullptr; }));
  JoinRoom join;
  join.name = "locked";
  join.password = PASSWORD;
  member.Send(join);
  ASSERT_TRUE(cluster.Pump([&] { return member.Last<RoomReady>() != nullptr; }));
  Client& guest = cluster.Joiner("Guest", "locked", PASSWORD);
  // Renaming after the raw member has joined sends it a property change, which gives the byte
  // search a known string to find on the member's side too.
  host.SetRoomProperties({{"R", Value("Renamed")}});
  ASSERT_TRUE(cluster.Pump([&] { return member.Count<RoomPropertiesChanged>() >= 1; }));

  const RoomInfoRecord* listed = nullptr;
  for (const AnyMessage& m : watcher.messages) {
    if (auto* list = std::get_if<RoomList>(&m)) {
      // Keeps the previous hit when the name differs, so after the loop listed is the newest
      // record of the room. It points into the watcher's stored messages, so don't pump the
      // cluster before its last use.
      for (const RoomInfoRecord& r : list->rooms) listed = r.name == "locked" ? &r : listed;
    }
  }
  ASSERT_NE(listed, nullptr);
  EXPECT_TRUE(listed->hasPassword);
  // The watchers do see the room's strings, so an absent password is not an accident of encoding.
  EXPECT_TRUE(watcher.ReceivedBytesContain("Title"));
  EXPECT_TRUE(member.ReceivedBytesContain("Renamed"));
  EXPECT_FALSE(watcher.ReceivedBytesContain(PASSWORD));
  EXPECT_FALSE(member.ReceivedBytesContain(PASSWORD));
  EXPECT_FALSE(cluster.LogsContain(PASSWORD));
  EXPECT_TRUE(guest.InRoom());
}

// Room options with two properties visible in the lobby, G and MM, and one, "private", left out of
// lobbyKeys. The random-join cases use the last to show that a filter on an unpublished property
// matches nothing.
RoomOptions WithGame(const std::string& game, int32_t capacity = 4) {
  RoomOptions o;
  o.maxPlayers = capacity;
  o.customProperties = {{"G", Value(game)}, {"MM", Value(false)}, {"private", Value("p")}};
  o.lobbyKeys = {"G", "MM"};
  return o;
}

// The order of creation is part of the test, since age decides between several matches. For G =
// "Br" and no capacity given, br-old, br-new and big all fit and br-old wins; with no filter at
// all the winner is dm, the first room made.
TEST(MatchmakingTest, RandomJoinFindsTheOldestRoomMatchingTheExpectedProperties) {
  Cluster cluster;
  cluster.Creator("DmHost", "dm", WithGame("Dm"));
  cluster.Creator("BrHost", "br-old", WithGame("Br"));
  cluster.Creator("BrHost2", "br-new", WithGame("Br"));
  cluster.Creator("BigHost", "big", WithGame("Br", 10));
  RoomOptions locked = WithGame("Locked");
  locked.password = "pw";
  cluster.Creator("LockHost", "locked", locked);

  struct Case {
    Table expected;
    // Zero accepts any capacity, and another value has to equal the room's. With "Br", 10 finds
    // big, while 7 finds nothing although big could hold seven.
    int32_t maxPlayers;
    std::string room;  // empty: no match
  };
  const std::vector<Case> cases = {
      {{{"G", Value("Br")}}, 0, "br-old"}, {{{"G", Value("Br")}, {"MM", Value(false)}}, 0, "br-old"},
      {{{"G", Value("Br")}}, 10, "big"},   {{}, 0, "dm"},
      {{{"G", Value("Xx")}}, 0, ""},       {{{"MM", Value(true)}}, 0, ""},
      {{{"private", Value("p")}}, 0, ""},  // not lobby-visible, so not matchable
      {{{"G", Value("Locked")}}, 0, ""},   // a password room is never joined at random
      {{{"G", Value("Br")}}, 7, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    Client& seeker = cluster.Connected("Seeker" + std::to_string(n++));
    ASSERT_TRUE(seeker.JoinRandomRoom(c.expected, c.maxPlayers));
    Recorder& r = cluster.EventsOf(seeker);
    ASSERT_TRUE(cluster.Pump([&] { return r.Has("JoinedRoom") || r.Has("JoinRandomFailed"); }));
    if (c.room.empty()) {
      ASSERT_EQ(r.failures.size(), 1u) << Value(c.expected).ToString();
      EXPECT_EQ(r.failures[0].code, static_cast<uint16_t>(RoomError::NoMatchFound));
    } else {
      ASSERT_TRUE(seeker.InRoom()) << Value(c.expected).ToString();
      EXPECT_EQ(seeker.CurrentRoom()->name, c.room) << Value(c.expected).ToString();
      // Leaving brings the room back to its host alone, so seekers from earlier cases don't fill
      // the rooms for later ones.
      seeker.LeaveRoom();
      ASSERT_TRUE(cluster.Pump([&] { return r.Has("LeftRoom"); }));
    }
  }
}

TEST(MatchmakingTest, RandomJoinSkipsFullRoomsAndFillsTheNext) {
  Cluster cluster;
  // With two seats, the host and one joiner fill a room. C1 takes the last seat in "first", which
  // leaves "second" as the next match for C2.
  cluster.Creator("A", "first", WithGame("Dm", 2));
  cluster.Creator("B", "second", WithGame("Dm", 2));
  Client& c1 = cluster.Connected("C1");
  c1.JoinRandomRoom({{"G", Value("Dm")}});
  // C1 must be inside before C2 asks, or C2 could be matched while "first" still has a seat.
  ASSERT_TRUE(cluster.Pump([&] { return c1.InRoom(); }));
  EXPECT_EQ(c1.CurrentRoom()->name, "first");
  Client& c2 = cluster.Connected("C2");
  c2.JoinRandomRoom({{"G", Value("Dm")}});
  ASSERT_TRUE(cluster.Pump([&] { return c2.InRoom(); }));
  EXPECT_EQ(c2.CurrentRoom()->name, "second");
}

TEST(MatchmakingTest, EveryRefusalCarriesItsCode) {
  ServerConfig config = Cluster::TestConfig();
  // A limit of 8 makes the request for 9 players below exceed it by one.
  config.maxRoomMembers = 8;
  Cluster cluster(config);
  RoomOptions pair;
  pair.maxPlayers = 2;
  cluster.Creator("Host", "pair", pair);
  cluster.Joiner("Second", "pair");
  RoomOptions shut;
  shut.isOpen = false;
  cluster.Creator("Closer", "shut", shut);

  struct Case {
    std::string what;
    // Sends the request and returns whether the client accepted it for sending. Each one returns
    // true here, because the refusal under test comes from the server as an event.
    std::function<bool(Client&)> act;
    std::string event;
    RoomError code;
  };
  // The "capacity" case captures this by reference, so it has to outlive the table.
  RoomOptions huge;
  huge.maxPlayers = 9;
  const std::vector<Case> cases = {
      {"full", [](Client& c) { return c.JoinRoom("pair"); }, "JoinRoomFailed", RoomError::RoomFull},
      {"closed", [](Client& c) { return c.JoinRoom("shut"); }, "JoinRoomFailed", RoomError::RoomClosed},
      {"missing", [](Client& c) { return c.JoinRoom("nowhere"); }, "JoinRoomFailed", RoomError::RoomNotFound},
      {"taken", [](Client& c) { return c.CreateRoom("pair", {}); }, "CreateRoomFailed",
       RoomError::RoomNameTaken},
      {"capacity", [&](Client& c) { return c.CreateRoom("big", huge); }, "CreateRoomFailed",
       RoomError::InvalidRequest},
      {"no match",
       [](Client& c) {
         return c.JoinRandomRoom({{"G", Value("none")}});
       },
       "JoinRandomFailed", RoomError::NoMatchFound},
  };
  int n = 0;
  for (const Case& c : cases) {
    Client& client = cluster.Connected("Tester" + std::to_string(n++));
    ASSERT_TRUE(c.act(client)) << c.what;
    Recorder& r = cluster.EventsOf(client);
    ASSERT_TRUE(cluster.Pump([&] { return r.Has(c.event); })) << c.what;
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].code, static_cast<uint16_t>(c.code)) << c.what << ": " << r.failures[0].message;
    EXPECT_FALSE(r.failures[0].message.empty()) << c.what;
    // The logs build up over the whole test, but the six cases expect six different codes, so an
    // earlier refusal does not stand in for a later one.
    EXPECT_TRUE(cluster.LogsContain(RoomErrorName(c.code))) << c.what << ": every refusal is logged";
  }
}

TEST(MatchmakingTest, AnEmptyNameGetsAUniqueGeneratedOne) {
  Cluster cluster;
  Client& a = cluster.Connected("A");
  Client& b = cluster.Connected("B");
  a.CreateRoom("", {});
  b.CreateRoom("", {});
  // Both requests are sent before either is answered. Had the two rooms been given the same name,
  // the second would be refused as taken and this wait would fail.
  ASSERT_TRUE(cluster.Pump([&] { return a.InRoom() && b.InRoom(); }));
  EXPECT_FALSE(a.CurrentRoom()->name.empty());
  EXPECT_NE(a.CurrentRoom()->name, b.CurrentRoom()->name);
  EXPECT_TRUE(cluster.EventsOf(a).Has("CreatedRoom"));
}

TEST(MatchmakingTest, ACapacityOfZeroMeansTheServersLimit) {
  ServerConfig config = Cluster::TestConfig();
  config.maxRoomMembers = 3;
  Cluster cluster(config);
  // No options are passed, so the capacity stays at its default and the room reports the
  // configured 3 instead.
  Client& a = cluster.Creator("A", "r");
  EXPECT_EQ(a.CurrentRoom()->maxPlayers, 3);
}

}  // namespace
}  // namespace roomnet::testing
