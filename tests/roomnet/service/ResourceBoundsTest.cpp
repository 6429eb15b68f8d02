// What one connection can make the server hold: network objects by encoded size, traffic for a member
// that does not read, and password guesses.
#include <gtest/gtest.h>

#include "roomnet/server/ServerCore.h"
#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

// An Instantiate whose data is arrays of nils: tiny on the wire, large once decoded.
Instantiate NilObject(int32_t viewId) {
  Instantiate m;
  m.viewId = viewId;
  m.templateName = "Crate";
  // Fifteen arrays of 1000 give 15,000 values per object.
  Array nils(1000);
  for (int i = 0; i < 15; ++i) m.data.push_back(Value(nils));
  return m;
}

TEST(ResourceBoundsTest, ARoomsObjectsAreCappedByEncodedSizeAndLateJoinersGetWhatWasKept) {
  ServerConfig config = Cluster::TestConfig();
  config.maxBytesPerSecond = 64 * 1024 * 1024;  // the cap must hold whatever the rate
  Cluster cluster(config);
  Client& host = cluster.Creator("Host", "crates");
  RawPeer& raw = cluster.AddRawPeer("raw");
  ASSERT_TRUE(cluster.Pump([&] { return raw.Last<Welcome>() != nullptr; }));
  JoinRoom join;
  join.name = "crates";
  raw.Send(join);
  ASSERT_TRUE(cluster.Pump([&] { return raw.Last<RoomReady>() != nullptr; }));
  const int32_t actor = raw.Last<RoomJoined>()->actor;
  std::vector<uint8_t> one;
  // The size is measured with view id 0. A real id may encode a little longer, so one object fewer
  // than computed may fit; that is why the checks below accept fits - 1 as well as fits.
  ASSERT_TRUE(Encode(NilObject(0), one));
  const size_t fits = MAX_ROOM_OBJECT_BYTES / one.size();
  // Ten more than can fit, so at least ten refusals must come back.
  const size_t sent = fits + 10;
  ASSERT_LT(sent, size_t{999});
  for (size_t i = 1; i <= sent; ++i) {
    raw.Send(NilObject(actor * VIEW_IDS_PER_ACTOR + static_cast<int32_t>(i)));
    // Lets traffic flow after every eighth object instead of piling all of them up in one go.
    if (i % 8 == 0) cluster.PumpFor(2);
  }
  ASSERT_TRUE(cluster.Pump([&] { return raw.Count<Refused>() >= 10; }, 5000));
  for (const AnyMessage& m : raw.messages) {
    if (auto* r = std::get_if<Refused>(&m)) {
      EXPECT_EQ(r->code, static_cast<uint16_t>(RoomError::TooManyObjects));
      EXPECT_EQ(r->message, "the room's objects hold too much data");
    }
  }
  Recorder& rh = cluster.EventsOf(host);
  ASSERT_TRUE(cluster.Pump([&] { return rh.instantiated.size() >= fits - 1; }));
  // The wait above stops at the lower bound; these 50 ms let any further objects arrive before the
  // count is taken as final.
  cluster.PumpFor(50);
  const size_t kept = rh.instantiated.size();
  EXPECT_GE(kept, fits - 1);
  EXPECT_LE(kept, fits);
  // Each object was either passed on to the host or refused, so none vanished without an answer.
  EXPECT_EQ(kept + static_cast<size_t>(raw.Count<Refused>()), sent);

  Client& late = cluster.Joiner("Late", "crates");
  Recorder& rl = cluster.EventsOf(late);
  ASSERT_TRUE(cluster.Pump([&] { return rl.instantiated.size() == kept; }));
  EXPECT_EQ(rl.instantiated.front().data.size(), 15u);
  ASSERT_NE(rl.instantiated.front().data[0].GetArray(), nullptr);
  EXPECT_EQ(rl.instantiated.front().data[0].GetArray()->size(), 1000u);

  // Destroying objects makes room for new ones.
  Destroy destroy;
  destroy.viewId = actor * VIEW_IDS_PER_ACTOR + 1;
  raw.Send(destroy);
  // The Destroy goes out ahead of the new object, so its space is free by the time the new one is
  // checked. The refusal count is taken here to show that the new object adds none.
  const int refusedBefore = raw.Count<Refused>();
  raw.Send(NilObject(actor * VIEW_IDS_PER_ACTOR + 998));
  ASSERT_TRUE(cluster.Pump([&] { return rl.instantiated.size() == kept + 1; }));
  EXPECT_EQ(raw.Count<Refused>(), refusedBefore);
}

TEST(ResourceBoundsTest, AMemberThatStopsReadingIsDroppedOnceTooMuchWaitsForIt) {
  ServerConfig config = Cluster::TestConfig();
  // With 2000 characters per call, about 33 unacknowledged calls pass 64 KiB. The loop below
  // offers up to 200, some 400,000 bytes, and stops early once the lurker is gone.
  config.maxQueuedBytesPerPeer = 64 * 1024;
  Cluster cluster(config);
  Client& host = cluster.Creator("Host", "busy");
  Client& lurker = cluster.Joiner("Lurker", "busy");
  const int32_t lurkerActor = lurker.LocalActorNumber();
  cluster.SetPaused(lurker, true);  // never reads again, so nothing it is sent is acknowledged
  const std::string payload(2000, 'x');
  Recorder& rh = cluster.EventsOf(host);
  for (int i = 0; i < 200 && !rh.Has("PlayerLeft " + std::to_string(lurkerActor)); ++i) {
    host.SendRpc(999, "RpcChatter", RpcTarget::Others, {Value(payload)});
    cluster.PumpFor(2);
  }
  ASSERT_TRUE(cluster.Pump([&] { return rh.Has("PlayerLeft " + std::to_string(lurkerActor)); }, 2000));
  EXPECT_TRUE(cluster.LogsContain("does not take in what it is sent"));
  // Only the member that stopped reading pays; the one that sent the traffic stays in the room.
  EXPECT_TRUE(host.InRoom());
}

// A room with a password, and guests that try it.
struct Locked {
  explicit Locked(ServerConfig config) : cluster(config) {
    RoomOptions options;
    options.password = "sesame";
    cluster.Creator("Host", "vault", options);
  }
  // Joins with `password` on a new connection (or `guest`), waits for the answer; 0 when admitted.
  uint16_t Try(Client& guest, const std::string& password) {
    Recorder& r = cluster.EventsOf(guest);
    // Earlier failures stay in the recorder, so only a count above this one is the answer to the
    // present attempt.
    const size_t before = r.failures.size();
    EXPECT_TRUE(guest.JoinRoom("vault", password));
    EXPECT_TRUE(cluster.Pump([&] { return r.failures.size() > before || guest.InRoom(); }));
    return guest.InRoom() ? 0 : r.failures.back().code;
  }
  Cluster cluster;
};

constexpr uint16_t WRONG = static_cast<uint16_t>(RoomError::WrongPassword);
constexpr uint16_t BACK_OFF = static_cast<uint16_t>(RoomError::TooManyAttempts);

TEST(ResourceBoundsTest, WrongPasswordsOnOneConnectionBackOffEvenTheRightOne) {
  ServerConfig config = Cluster::TestConfig();
  // Three wrong passwords start a pause of 300 ms, which the 350 ms wait outlasts. The fourth
  // doubles it to 600 ms, which the 650 ms wait outlasts in turn.
  config.passwordBackoffMs = 300;
  Locked room(config);
  Client& guest = room.cluster.Connected("Guest");
  EXPECT_EQ(room.Try(guest, "one"), WRONG);
  EXPECT_EQ(room.Try(guest, "two"), WRONG);
  EXPECT_EQ(room.Try(guest, "three"), WRONG);
  EXPECT_EQ(room.Try(guest, "sesame"), BACK_OFF) << "not even checked during the pause";
  EXPECT_NE(room.cluster.EventsOf(guest).failures.back().message.find("try again in"), std::string::npos);
  room.cluster.PumpFor(350);
  EXPECT_EQ(room.Try(guest, "four"), WRONG);
  EXPECT_EQ(room.Try(guest, "sesame"), BACK_OFF) << "the fourth wrong one doubled the pause";
  room.cluster.PumpFor(650);
  EXPECT_EQ(room.Try(guest, "sesame"), 0);
}

TEST(ResourceBoundsTest, WrongPasswordsFromOneAddressBackOffNewConnectionsToo) {
  ServerConfig config = Cluster::TestConfig();
  config.passwordAttemptsPerAddress = 4;
  config.passwordBackoffMs = 60000;
  Locked room(config);
  // Two guesses per connection stay below the three that pause a single connection, while the four
  // together use up the limit for the address. Fresh has made no guess of its own, so its refusal
  // can only come from the address count.
  for (int i = 0; i < 2; ++i) {
    Client& g = room.cluster.Connected("Guesser" + std::to_string(i));
    EXPECT_EQ(room.Try(g, "a"), WRONG);
    EXPECT_EQ(room.Try(g, "b"), WRONG);
  }
  Client& fresh = room.cluster.Connected("Fresh");
  EXPECT_EQ(room.Try(fresh, "sesame"), BACK_OFF) << "the address has used up its guesses";
}

TEST(ResourceBoundsTest, AFloodOfRefusalsWritesOnlyAFewLinesASecondAndCountsTheRest) {
  ServerConfig config = Cluster::TestConfig();
  Locked room(config);
  RawPeer& raw = room.cluster.AddRawPeer("raw");
  ASSERT_TRUE(room.cluster.Pump([&] { return raw.Last<Welcome>() != nullptr; }));
  JoinRoom guess;
  guess.name = "vault";
  guess.password = "guess";
  for (int i = 0; i < 200; ++i) raw.Send(guess);
  // Each of the 200 guesses still gets its answer; it is only the log lines that are held back.
  ASSERT_TRUE(room.cluster.Pump([&] { return raw.Count<Refused>() == 200; }));
  for (const AnyMessage& m : raw.messages) {
    if (auto* r = std::get_if<Refused>(&m)) {
      EXPECT_TRUE(r->code == WRONG || r->code == BACK_OFF);
    }
  }
  // With three guesses checked, the other 197 must have been answered with BACK_OFF.
  EXPECT_EQ(std::count_if(raw.messages.begin(), raw.messages.end(),
                          [](const AnyMessage& m) {
                            auto* r = std::get_if<Refused>(&m);
                            return r && r->code == WRONG;
                          }),
            3)
      << "only the first three guesses were checked";
  ASSERT_TRUE(
      room.cluster.Pump([&] { return room.cluster.LogsContain("more refusal lines held back"); }, 2500));
  const auto refusalLines =
      std::count_if(room.cluster.logs.begin(), room.cluster.logs.end(),
                    [](const std::string& l) { return l.find("refused connection") != std::string::npos; });
  // The flood may straddle the boundary between two seconds, hence twice the limit per second.
  EXPECT_LE(refusalLines, 2 * static_cast<long>(ServerCore::LOG_LINES_PER_SECOND));
}

}  // namespace
}  // namespace roomnet::testing
