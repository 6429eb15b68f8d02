/*
 * Sends a server malformed, excessive, premature and badly delivered traffic and checks that the
 * sound members do not suffer for it. The Misbehaving fixture puts two ordinary clients and a raw
 * peer into one room; the raw peer can send arbitrary bytes, and ExpectRoomWorks then proves that
 * the other two still reach each other. Server counters, log lines and the cause sent with a
 * disconnect show how the traffic was judged. The remaining tests use a bare cluster for handshake
 * rules, lossy links, log escaping and connection limits.
 */
#include <gtest/gtest.h>

#include "roomnet/support/Cluster.h"

namespace roomnet::testing {
namespace {

// A room with two sound members and a raw member that will misbehave.
struct Misbehaving {
  // The joining order sets the actor numbers: Host is 1, Guest 2 and raw 3. The raw peer waits for
  // its Welcome first, because a JoinRoom sent before the handshake is refused. The last wait
  // makes sure that the host knows of all three before a test starts.
  explicit Misbehaving(ServerConfig config = Cluster::TestConfig()) : cluster(config) {
    host = &cluster.Creator("Host", "room");
    guest = &cluster.Joiner("Guest", "room");
    raw = &cluster.AddRawPeer("raw");
    EXPECT_TRUE(cluster.Pump([&] { return raw->Last<Welcome>() != nullptr; }));
    JoinRoom join;
    join.name = "room";
    raw->Send(join);
    EXPECT_TRUE(cluster.Pump([&] { return raw->Last<RoomReady>() != nullptr; }));
    EXPECT_TRUE(cluster.Pump([&] { return host->CurrentRoom()->PlayerCount() == 3; }));
  }
  // The room still relays calls and properties between its sound members.
  void ExpectRoomWorks(const std::string& tag) {
    Recorder& rg = cluster.EventsOf(*guest);
    const size_t calls = rg.calls.size();
    host->SendRpc(999, "RpcStillThere", RpcTarget::Others, {Value(tag)});
    host->SetRoomProperties({{"tag", Value(tag)}});
    EXPECT_TRUE(cluster.Pump([&] {
      return rg.calls.size() == calls + 1 &&
             TableGet(guest->CurrentRoom()->properties, "tag").AsString() == tag;
    })) << tag;
  }
  Cluster cluster;
  Client* host;
  Client* guest;
  RawPeer* raw;
};

TEST(RobustnessTest, GarbageTruncatedAndOversizedPacketsAreDroppedAndTheRoomKeepsWorking) {
  Misbehaving m;
  std::vector<uint8_t> valid;
  Rpc rpc;
  rpc.viewId = 999;
  rpc.method = "RpcFromRaw";
  rpc.args = {Value("x")};
  ASSERT_TRUE(Encode(rpc, valid));
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"random bytes", {0xde, 0xad, 0xbe, 0xef, 0x00, 0x13, 0x37}},
      {"truncated message", std::vector<uint8_t>(valid.begin(), valid.begin() + valid.size() / 2)},
      {"unknown kind", {0x91, 0x7e}},
      {"server-only message", {0x92, 64, 0x01}},  // MasterChanged{actor 1}
      {"oversized packet", std::vector<uint8_t>(MAX_CLIENT_PACKET_BYTES + 100, 0xc0)},
      {"string longer than declared",
       [] {
         // The two bytes after 0xda are the length, high byte first: 0x0100 is 256. Exactly 256
         // bytes follow, so nothing is cut short.
         std::vector<uint8_t> b = {0x92, 48, 0xda, 0x01, 0x00};  // LoadLevel with a 256-byte level name
         b.insert(b.end(), 256, 'a');
         return b;
       }()},
  };
  // The next case is sent only after the counter has moved, which ties each rise to its own
  // packet. The baseline is read again each time because one packet may raise it by more than one.
  uint64_t malformed = m.cluster.server().Stats().malformedMessages;
  for (const auto& [name, bytes] : cases) {
    m.raw->SendBytes(bytes);
    ASSERT_TRUE(m.cluster.Pump([&] { return m.cluster.server().Stats().malformedMessages > malformed; }))
        << name;
    malformed = m.cluster.server().Stats().malformedMessages;
    m.ExpectRoomWorks(name);
  }
  EXPECT_TRUE(m.host->IsMasterClient());
  EXPECT_TRUE(m.raw->connected) << "a few bad messages are counted, not yet punished";
  // A valid message after garbage in the same packet is still lost, but the next packet is fine.
  m.raw->SendBytes(valid);
  EXPECT_TRUE(m.cluster.Pump([&] {
    return !m.cluster.EventsOf(*m.guest).calls.empty() &&
           m.cluster.EventsOf(*m.guest).calls.back().method == "RpcFromRaw";
  }));
}

TEST(RobustnessTest, AClientThatKeepsSendingMalformedMessagesIsDisconnectedWithACause) {
  ServerConfig config = Cluster::TestConfig();
  config.maxMalformedMessages = 5;
  Misbehaving m(config);
  // The raw peer is the third to join, after Host and Guest.
  const int32_t rawActor = 3;
  // Five packets against a limit of five, sent without waiting in between.
  for (int i = 0; i < 5; ++i) m.raw->SendBytes(std::vector<uint8_t>{0xc1, 0xc1, 0xc1});
  ASSERT_TRUE(m.cluster.Pump([&] { return m.raw->disconnectData.has_value(); }));
  EXPECT_EQ(CauseFromWire(*m.raw->disconnectData), DisconnectCause::MalformedMessages);
  EXPECT_TRUE(m.cluster.LogsContain("MalformedMessages"));
  ASSERT_TRUE(m.cluster.Pump([&] { return m.host->FindPlayer(rawActor) == nullptr; }));
  m.ExpectRoomWorks("after the drop");
}

TEST(RobustnessTest, AFloodingClientIsRateLimitedThenDisconnected) {
  ServerConfig config = Cluster::TestConfig();
  config.maxMessagesPerSecond = 50;
  Misbehaving m(config);
  Rpc rpc;
  rpc.viewId = 999;
  rpc.method = "RpcFlood";
  rpc.target = static_cast<uint8_t>(RpcTargetCode::Others);
  std::vector<uint8_t> packet;
  // Encode appends to the buffer, so this builds one packet holding 100 calls. The three bursts
  // add up to 300 calls, against an allowance of 50 a second.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(Encode(rpc, packet));
  for (int burst = 0; burst < 3; ++burst) m.raw->SendBytes(packet);
  ASSERT_TRUE(m.cluster.Pump([&] { return m.raw->disconnectData.has_value(); }));
  EXPECT_EQ(CauseFromWire(*m.raw->disconnectData), DisconnectCause::TooManyMessages);
  EXPECT_GT(m.cluster.server().Stats().rateLimitedMessages, 0u);
  int delivered = 0;
  // The comparison adds 1 for a flood call and 0 for any other, so only what came from the raw
  // peer is counted.
  for (const RemoteCall& call : m.cluster.EventsOf(*m.guest).calls) delivered += call.method == "RpcFlood";
  EXPECT_LE(delivered, 100) << "no more than the bucket holds reached the room";
  EXPECT_GT(delivered, 0);
  m.ExpectRoomWorks("after the flood");
}

TEST(RobustnessTest, AConnectionThatNeverSaysHelloIsClosed) {
  ServerConfig config = Cluster::TestConfig();
  config.handshakeTimeoutMs = 100;
  Cluster cluster(config);
  // The false keeps the peer from greeting the server: the transport connects, but the handshake
  // never follows and the 100 ms limit runs out.
  RawPeer& mute = cluster.AddRawPeer("mute", false);
  ASSERT_TRUE(cluster.Pump([&] { return mute.connected; }));
  ASSERT_TRUE(cluster.Pump([&] { return mute.disconnectData.has_value(); }));
  EXPECT_EQ(CauseFromWire(*mute.disconnectData), DisconnectCause::DisconnectByServerLogic);
}

TEST(RobustnessTest, MessagesBeforeTheHandshakeAreRefused) {
  Cluster cluster;
  // The room exists, so the missing handshake is the only reason for the join below to fail.
  cluster.Creator("Host", "room");
  RawPeer& early = cluster.AddRawPeer("early", false);
  ASSERT_TRUE(cluster.Pump([&] { return early.connected; }));
  JoinRoom join;
  join.name = "room";
  early.Send(join);
  ASSERT_TRUE(cluster.Pump([&] { return cluster.server().Stats().malformedMessages > 0; }));
  EXPECT_EQ(early.Last<RoomJoined>(), nullptr);
  Ping ping;  // pings are the one thing allowed first: regions are pinged this way
  ping.clientTime = 5;
  early.Send(ping);
  ASSERT_TRUE(cluster.Pump([&] { return early.Last<Pong>() != nullptr; }));
  // The server returns the client's own time unchanged, which lets the sender work out the round
  // trip without comparing clocks.
  EXPECT_EQ(early.Last<Pong>()->clientTime, 5u);
}

TEST(RobustnessTest, ReliableTrafficSurvivesLossDelayAndReorderingOnBothEnds) {
  Cluster cluster;
  Client& host = cluster.Creator("Host", "lossy");
  Client& guest = cluster.Joiner("Guest", "lossy");
  FaultConfig faults;
  faults.dropRate = 0.2;
  faults.delayMs = 10;
  faults.jitterMs = 10;
  faults.seed = 3;
  // Faults are switched on only after both clients are in the room, so the setup is not slowed by
  // them. Each end gets its own seed, so that the three do not lose the same datagrams in step.
  cluster.server().SetFaults(faults);
  faults.seed = 4;
  host.SetFaults(faults);
  faults.seed = 5;
  guest.SetFaults(faults);
  for (int32_t i = 0; i < 50; ++i) {
    // Calls leave about 1 ms apart while the jitter is 10 ms, so a later datagram can overtake an
    // earlier one.
    host.SendRpc(999, "RpcSeq", RpcTarget::Others, {Value(i)});
    cluster.PumpFor(1);
  }
  Recorder& rg = cluster.EventsOf(guest);
  // Exactly 50 calls must arrive, so a resent call may not be delivered twice; the loop below then
  // checks that they come in the order sent.
  ASSERT_TRUE(cluster.Pump([&] { return rg.calls.size() == 50; }, 10000));
  for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(rg.calls[i].args[0].AsInt(), i);
  EXPECT_TRUE(guest.InRoom());
  EXPECT_GT(cluster.server().Stats().datagramsDroppedByFaults, 0u) << "the switch did lose traffic";
}

TEST(RobustnessTest, PeerTextInLogLinesHasControlAndNonAsciiBytesEscaped) {
  Cluster cluster;
  ClientSettings s = Cluster::Settings("x");
  s.userId = "Zo\xc3\xab\x1b[2J";
  // The literal is split because a hex escape takes in every hex digit that follows it: written in
  // one piece, the 1 after \x9b would become part of the escape.
  cluster.Connected(
      "N\x9b"
      "1;31m\x7f",
      s);
  ASSERT_TRUE(cluster.LogsContain("user \"Zo\\xc3\\xab\\x1b[2J\" nickname \"N\\x9b1;31m\\x7f\""));
  for (const std::string& line : cluster.logs) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, they fail the second.
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte " << int(c) << " in: " << line;
  }
}

TEST(RobustnessTest, OneAddressCannotTakeEveryConnection) {
  ServerConfig config = Cluster::TestConfig();
  config.maxConnectionsPerAddress = 3;
  Cluster cluster(config);
  for (const char* name : {"A", "B", "C"}) cluster.Connected(name);
  ClientSettings s = Cluster::Settings("D");
  s.connectTimeoutMs = 400;
  Client& d = cluster.AddClient("D", s);
  // Starting the connection succeeds; the refusal shows only when the 400 ms connect timeout has
  // passed. A, B and C already hold the three places for this address.
  ASSERT_TRUE(d.ConnectToMaster("127.0.0.1", cluster.port()));
  Recorder& rd = cluster.EventsOf(d);
  ASSERT_TRUE(cluster.Pump([&] { return rd.disconnected.has_value(); }));
  EXPECT_EQ(*rd.disconnected, DisconnectCause::ExceptionOnConnect);
  EXPECT_EQ(cluster.server().Stats().clients, 3u);
}

struct Stats55 {
  uint8_t bytes[55];
};

TEST(RobustnessTest, CustomTypesTravelWhenRegisteredAndUnknownCodesAreDropped) {
  Misbehaving m;
  auto encode = [](const Stats55& s) { return std::vector<uint8_t>(s.bytes, s.bytes + 55); };
  auto decode = [](std::span<const uint8_t> b) -> std::optional<Stats55> {
    // The length comes from the sender, so it is checked before the copy into the fixed array. The
    // 3-byte payload sent further down takes this path.
    if (b.size() != 55) return std::nullopt;
    Stats55 s;
    std::copy(b.begin(), b.end(), s.bytes);
    return s;
  };
  // Both ends must register the same code, 0 here, since the guest picks its decoder by the code
  // that arrives with the bytes.
  for (Client* c : {m.host, m.guest}) ASSERT_TRUE(c->CustomTypes().Register<Stats55>(0, encode, decode));
  Stats55 stats;
  // The largest value is 54 * 3 = 162, so nothing wraps and all 55 bytes differ; a byte that is
  // lost or moved would show.
  for (int i = 0; i < 55; ++i) stats.bytes[i] = static_cast<uint8_t>(i * 3);
  std::optional<Value> v = m.host->CustomTypes().ToValue(stats);
  ASSERT_TRUE(v);
  m.host->SendRpc(1001, "RpcStats", RpcTarget::Others, {*v});
  Recorder& rg = m.cluster.EventsOf(*m.guest);
  ASSERT_TRUE(m.cluster.Pump([&] { return rg.calls.size() == 1; }));
  std::optional<Stats55> back = m.guest->CustomTypes().FromValue<Stats55>(rg.calls[0].args[0]);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::vector<uint8_t>(back->bytes, back->bytes + 55), encode(stats));

  // A code nobody registered, and a payload the decoder rejects: the message is dropped and counted.
  Rpc bad;
  bad.viewId = 1001;
  bad.method = "RpcUnknown";
  bad.target = static_cast<uint8_t>(RpcTargetCode::Others);
  bad.args = {Value(CustomBytes{9, {1, 2, 3}})};
  m.raw->Send(bad);
  bad.args = {Value(CustomBytes{0, {1, 2, 3}})};
  m.raw->Send(bad);
  // The count is the guest's own, so both messages got through the server and were turned away
  // only where custom types are decoded.
  ASSERT_TRUE(m.cluster.Pump([&] { return m.guest->Traffic().malformedReceived == 2; }));
  m.ExpectRoomWorks("after custom garbage");
  for (const RemoteCall& call : rg.calls) EXPECT_NE(call.method, "RpcUnknown");
}

}  // namespace
}  // namespace roomnet::testing
