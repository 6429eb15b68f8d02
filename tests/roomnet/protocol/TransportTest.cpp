#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "roomnet/protocol/SocketBatch.h"
#include "roomnet/protocol/Transport.h"

namespace roomnet {
namespace {

// A listening transport and a connected one, pumped together.
struct Link {
  static TransportOptions Listening() {
    TransportOptions server;
    server.bindHost = "127.0.0.1";
    server.listen = true;
    return server;
  }
  explicit Link(const TransportOptions& server = Listening(), const TransportOptions& client = {}) {
    EXPECT_TRUE(a.Open(server, nullptr));
    EXPECT_TRUE(b.Open(client, nullptr));
    toA = b.Connect("127.0.0.1", a.Port(), nullptr);
    EXPECT_TRUE(Pump([&] { return toB != 0 && b.IsConnected(toA); }));
  }
  bool Pump(const std::function<bool()>& until, int timeoutMs = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    TransportEvent e;
    while (!until()) {
      while (a.Poll(e, 0)) {
        if (e.type == TransportEvent::Type::Connected) toB = e.peer;
        if (e.type == TransportEvent::Type::Received) {
          packetsAtA.push_back(std::vector<uint8_t>(e.bytes.begin(), e.bytes.end()));
          channels.push_back(e.channel);
        }
        if (e.type == TransportEvent::Type::Disconnected) disconnectAtA = e.data;
      }
      while (readB && b.Poll(e, 0)) {
        if (e.type == TransportEvent::Type::Received && e.channel == Channel::Reliable)
          receivedAtB.insert(receivedAtB.end(), e.bytes.begin(), e.bytes.end());
        if (e.type == TransportEvent::Type::Disconnected) disconnectAtB = e.data;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  Transport a, b;
  PeerId toA = 0, toB = 0;
  std::vector<std::vector<uint8_t>> packetsAtA;
  std::vector<Channel> channels;
  std::vector<uint8_t> receivedAtB;  // reliable bytes, in arrival order
  bool readB = true;                 // false: b neither reads nor acknowledges
  std::optional<uint32_t> disconnectAtA, disconnectAtB;
};

std::vector<uint8_t> Message(uint8_t tag, size_t size) {
  return std::vector<uint8_t>(size, tag);
}

TEST(TransportTest, MessagesQueuedForAPeerLeaveTogetherInQueueOrder) {
  Link link;
  for (uint8_t i = 0; i < 20; ++i) link.b.Queue(link.toA, Channel::Reliable, Message(i, 10));
  link.b.Flush();
  ASSERT_TRUE(link.Pump([&] { return !link.packetsAtA.empty(); }));
  link.Pump([] { return false; }, 30);
  ASSERT_EQ(link.packetsAtA.size(), 1u) << "twenty messages, one packet";
  const std::vector<uint8_t>& p = link.packetsAtA[0];
  ASSERT_EQ(p.size(), 200u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(p[i * 10], i);
}

TEST(TransportTest, UnreliableBundlesStayWithinOneDatagram) {
  Link link;
  for (uint8_t i = 0; i < 30; ++i) link.b.Queue(link.toA, Channel::Unreliable, Message(i, 100));
  link.b.Flush();
  ASSERT_TRUE(link.Pump([&] {
    size_t total = 0;
    for (auto& p : link.packetsAtA) total += p.size();
    return total == 3000;
  }));
  EXPECT_GE(link.packetsAtA.size(), 3u);
  for (size_t i = 0; i < link.packetsAtA.size(); ++i) {
    EXPECT_LE(link.packetsAtA[i].size(), UNRELIABLE_BUNDLE_BYTES);
    EXPECT_EQ(link.channels[i], Channel::Unreliable);
  }
}

TEST(TransportTest, AGoodbyeCarriesItsCauseAfterWhatWasQueued) {
  Link link;
  link.b.Queue(link.toA, Channel::Reliable, Message(7, 5));
  link.b.Disconnect(link.toA, 42);
  ASSERT_TRUE(link.Pump([&] { return link.disconnectAtA.has_value(); }));
  EXPECT_EQ(*link.disconnectAtA, 42u);
  ASSERT_EQ(link.packetsAtA.size(), 1u);
  EXPECT_EQ(link.packetsAtA[0][0], 7);
  EXPECT_FALSE(link.b.IsConnected(link.toA));
}

// 1 MiB of reliable messages of 1000 bytes, each filled with its number (mod 251).
void QueueNumbered(Link& link, size_t count) {
  for (size_t i = 0; i < count; ++i)
    link.a.Queue(link.toB, Channel::Reliable, Message(static_cast<uint8_t>(i % 251), 1000));
}

TEST(TransportTest, APeerThatDoesNotReadGetsOnlyItsWindowHandedToENetAndTheRestInOrderOnceItReads) {
  TransportOptions options = Link::Listening();
  options.maxHandedBytesPerPeer = 64 * 1024;
  Link link(options);
  link.readB = false;
  constexpr size_t COUNT = 1000;
  QueueNumbered(link, COUNT);
  link.a.Flush();
  link.Pump([] { return false; }, 100);
  const size_t queued = link.a.QueuedBytes(link.toB), paced = link.a.PacedBytes(link.toB);
  EXPECT_EQ(queued, COUNT * 1000);
  // What ENet holds stays within the window and one bundle past it.
  EXPECT_LE(queued - paced, options.maxHandedBytesPerPeer + RELIABLE_BUNDLE_BYTES);
  EXPECT_GE(paced, COUNT * 1000 - options.maxHandedBytesPerPeer - RELIABLE_BUNDLE_BYTES);

  // Queued later, sent after what is held.
  link.a.Queue(link.toB, Channel::Reliable, Message(250, 1000));
  link.a.Flush();
  link.readB = true;
  ASSERT_TRUE(link.Pump([&] { return link.receivedAtB.size() == (COUNT + 1) * 1000; }, 10000));
  for (size_t i = 0; i <= COUNT; ++i) {
    const uint8_t want = i == COUNT ? 250 : static_cast<uint8_t>(i % 251);
    ASSERT_EQ(link.receivedAtB[i * 1000], want) << "message " << i;
    ASSERT_EQ(link.receivedAtB[i * 1000 + 999], want) << "message " << i;
  }
  EXPECT_EQ(link.a.PacedBytes(link.toB), 0u);
}

TEST(TransportTest, WithoutAWindowEverythingIsHandedToENetAtOnce) {
  Link link;
  link.readB = false;
  QueueNumbered(link, 300);
  link.a.Flush();
  EXPECT_EQ(link.a.PacedBytes(link.toB), 0u);
  EXPECT_EQ(link.a.QueuedBytes(link.toB), 300u * 1000);
}

TEST(TransportTest, AGoodbyeAfterHeldPacketsStillDeliversThemFirst) {
  TransportOptions options = Link::Listening();
  options.maxHandedBytesPerPeer = 16 * 1024;
  Link link(options);
  constexpr size_t COUNT = 200;
  QueueNumbered(link, COUNT);
  link.a.Flush();
  EXPECT_GT(link.a.PacedBytes(link.toB), 0u);
  link.a.Disconnect(link.toB, 42);
  ASSERT_TRUE(link.Pump([&] { return link.disconnectAtB.has_value(); }, 10000));
  EXPECT_EQ(*link.disconnectAtB, 42u);
  ASSERT_EQ(link.receivedAtB.size(), COUNT * 1000);
  EXPECT_EQ(link.receivedAtB[(COUNT - 1) * 1000], static_cast<uint8_t>((COUNT - 1) % 251));
}

TEST(TransportTest, DatagramsSentInOneCallGoOutInOneSystemCall) {
  TransportOptions server;
  server.bindHost = "127.0.0.1";
  server.listen = true;
  server.maxPeers = 16;
  Transport hub;
  ASSERT_TRUE(hub.Open(server, nullptr));
  std::vector<std::unique_ptr<Transport>> spokes;
  std::vector<PeerId> peers;
  for (int i = 0; i < 8; ++i) {
    spokes.push_back(std::make_unique<Transport>());
    ASSERT_TRUE(spokes.back()->Open(TransportOptions{}, nullptr));
    spokes.back()->Connect("127.0.0.1", hub.Port(), nullptr);
  }
  TransportEvent e;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (peers.size() < 8 && std::chrono::steady_clock::now() < deadline) {
    while (hub.Poll(e, 0)) {
      if (e.type == TransportEvent::Type::Connected) peers.push_back(e.peer);
    }
    for (auto& s : spokes) s->Poll(e, 0);
  }
  ASSERT_EQ(peers.size(), 8u);
  const TransportStats before = hub.Stats();
  for (PeerId p : peers) hub.Queue(p, Channel::Unreliable, Message(1, 50));
  hub.Flush();
  const TransportStats after = hub.Stats();
  EXPECT_GE(after.datagramsSent - before.datagramsSent, 8u);
  EXPECT_EQ(after.sendCalls - before.sendCalls, 1u);
}

TEST(TransportTest, TheFaultSwitchDropsReceivedDatagrams) {
  Link link;
  FaultConfig faults;
  faults.dropRate = 1.0;
  link.a.SetFaults(faults);
  link.b.Queue(link.toA, Channel::Unreliable, Message(1, 10));
  link.b.Flush();
  link.Pump([] { return false; }, 50);
  EXPECT_TRUE(link.packetsAtA.empty());
  EXPECT_GT(link.a.Stats().datagramsDropped, 0u);
  link.a.SetFaults(FaultConfig{});
  link.b.Queue(link.toA, Channel::Reliable, Message(2, 10));
  link.b.Flush();
  EXPECT_TRUE(link.Pump([&] { return !link.packetsAtA.empty(); })) << "the link recovers when faults stop";
}

// A reliable packet whose every copy is lost for a while (a tunnel, or loss taking its copies and
// their acknowledgements one after another): ENet doubles its resend timeout on every resend, so once
// the link is good again it can wait seconds more, and everything sent after it with it. Resends wait at
// most maxResendTimeoutMs, so it arrives within that of the link coming back.
TEST(TransportTest, APacketLostForAWhileIsResentWithinTheLongestResendWaitOnceTheLinkIsBack) {
  struct Case {
    uint32_t maxResendTimeoutMs;
    bool capped;
  };
  for (const Case c : {Case{1000, true}, Case{0, false}}) {
    TransportOptions client;
    client.maxResendTimeoutMs = c.maxResendTimeoutMs;
    Link link(Link::Listening(), client);
    FaultConfig deaf;
    deaf.dropRate = 1.0;
    link.a.SetFaults(deaf);
    link.b.Queue(link.toA, Channel::Reliable, Message(7, 10));
    link.b.Flush();
    uint32_t longestWait = 0;
    link.Pump(
        [&] {
          longestWait = std::max(longestWait, link.b.Link(link.toA).resendTimeoutMs);
          return false;
        },
        2500);
    ASSERT_TRUE(link.packetsAtA.empty()) << "nothing got through the cut";
    if (!c.capped) {
      EXPECT_GT(longestWait, 1000u) << "ENet's own resend timeout keeps doubling";
      continue;
    }
    // Seen between two of the transport's looks at most: one doubling past the longest wait.
    EXPECT_LE(longestWait, 2 * c.maxResendTimeoutMs);
    link.a.SetFaults(FaultConfig{});
    const auto healed = std::chrono::steady_clock::now();
    ASSERT_TRUE(link.Pump([&] { return !link.packetsAtA.empty(); }, 3000));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - healed)
            .count();
    EXPECT_LE(waited, c.maxResendTimeoutMs + 500) << "resent within the longest wait";
    EXPECT_EQ(link.packetsAtA[0], Message(7, 10));
    EXPECT_FALSE(link.disconnectAtB) << "the link lived through the cut";
  }
}

// A client that gives up on a connection request and makes a new one gets the same ENet slot, and the
// server's answer to the first request (or its resends) can still be on its way: taken for the new
// request's, it would end that one as refused. A connection being made takes only its own answer.
TEST(TransportTest, ANewConnectionIgnoresTheAnswerToAnEarlierRequestInItsSlot) {
  Transport a, b;
  ASSERT_TRUE(a.Open(Link::Listening(), nullptr));
  ASSERT_TRUE(b.Open(TransportOptions{}, nullptr));
  const PeerId first = b.Connect("127.0.0.1", a.Port(), nullptr);
  ASSERT_NE(first, 0u);
  b.Flush();
  TransportEvent e;
  // The server answers the first request; the client does not read the answer yet...
  const auto answered = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < answered) a.Poll(e, 5);
  // ...and asks again.
  b.DisconnectNow(first, 0);
  const PeerId second = b.Connect("127.0.0.1", a.Port(), nullptr);
  ASSERT_NE(second, 0u);
  b.Flush();
  bool connected = false, ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
  while (!connected && !ended && std::chrono::steady_clock::now() < deadline) {
    a.Poll(e, 0);
    while (b.Poll(e, 0)) {
      if (e.peer != second) continue;
      connected = connected || e.type == TransportEvent::Type::Connected;
      ended = ended || e.type == TransportEvent::Type::Disconnected;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(connected);
  EXPECT_FALSE(ended) << "the earlier request's answer ended the new one";
  EXPECT_GE(b.Stats().staleDatagrams, 1u) << "the earlier answer arrived and was set aside";
}

// A client that calls, and a server that may answer each call, with acknowledgements that wait for
// data (or not): the server's statistics over the calls, each call acknowledged before the next.
struct AckRun {
  TransportStats server;  // the calls' share of the server's counts
  uint32_t clientResends = 0;
  int answers = 0;
};

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

AckRun CallAndMaybeAnswer(bool waitForData, bool answer, int calls) {
  TransportOptions options = Link::Listening();
  options.acknowledgementsWaitForData = waitForData;
  Link link(options);
  link.a.SetCoalescing(20);
  AckRun run;
  TransportEvent e;
  // Sends one call and runs the server's loop (read, then send what fell due) until the client has
  // the call acknowledged and, when there is one, the answer.
  auto call = [&](uint8_t tag, bool answered, int timeoutMs) {
    const size_t before = link.packetsAtA.size();
    link.b.Queue(link.toA, Channel::Reliable, Message(tag, 24));
    link.b.Flush();
    EXPECT_TRUE(link.Pump([&] { return link.packetsAtA.size() > before; }));
    if (answered) link.a.Queue(link.toB, Channel::Unreliable, Message(0xA0, 40));
    bool heard = !answered;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until && (link.b.Link(link.toA).unacknowledged > 0 || !heard)) {
      link.a.Poll(e, 0);
      link.a.FlushDue(NowMs());
      while (link.b.Poll(e, 0)) {
        if (e.type == TransportEvent::Type::Received && e.channel == Channel::Unreliable) heard = true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(link.b.Link(link.toA).unacknowledged, 0u) << "call " << int{tag} << " never acknowledged";
    return heard;
  };
  // A fresh link's first reliable packets can wait for ENet's first resend: let those pass.
  call(0xFF, false, 3000);
  const TransportStats before = link.a.Stats();
  const uint32_t resendsBefore = link.b.Link(link.toA).resends;
  for (int i = 0; i < calls; ++i) {
    if (call(static_cast<uint8_t>(i), answer, 500) && answer) ++run.answers;
  }
  const TransportStats after = link.a.Stats();
  run.server.ackOnlySent = after.ackOnlySent - before.ackOnlySent;
  run.server.acksCarried = after.acksCarried - before.acksCarried;
  run.clientResends = link.b.Link(link.toA).resends - resendsBefore;
  return run;
}

TEST(TransportTest, AcknowledgementsWaitForThePeersNextDatagramAndRideInIt) {
  struct Case {
    const char* what;
    bool waitForData, answer;
    bool carried;  // the acknowledgements rode in the answers
  };
  const std::vector<Case> cases = {
      {"waiting, each call answered", true, true, true},
      {"waiting, nothing to answer: they leave on their own at the interval", true, false, false},
      {"not waiting: ENet sends them alone at once", false, true, false},
  };
  constexpr int CALLS = 10;
  for (const Case& c : cases) {
    const AckRun run = CallAndMaybeAnswer(c.waitForData, c.answer, CALLS);
    if (c.answer) {
      EXPECT_EQ(run.answers, CALLS) << c.what;
    }
    if (c.carried) {
      EXPECT_GE(run.server.acksCarried, static_cast<uint64_t>(CALLS)) << c.what;
      EXPECT_EQ(run.server.ackOnlySent, 0u) << c.what;
    } else {
      EXPECT_EQ(run.server.acksCarried, 0u) << c.what;
      EXPECT_GE(run.server.ackOnlySent, static_cast<uint64_t>(CALLS)) << c.what;
    }
    // Late or not, every acknowledgement came before the client gave up waiting and sent again.
    EXPECT_EQ(run.clientResends, 0u) << c.what;
  }
}

TEST(TransportTest, ADatagramOfAcknowledgementsAloneIsToldFromOneWithData) {
  const uint8_t ack[8] = {ENET_PROTOCOL_COMMAND_ACKNOWLEDGE, 0xff, 0, 1, 0, 1, 0x12, 0x34};
  const uint8_t send[12] = {ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE, 1, 0, 2, 0, 1, 0, 4, 1, 2, 3, 4};
  auto datagram = [](std::vector<uint8_t> header, std::vector<std::span<const uint8_t>> commands) {
    for (auto c : commands) header.insert(header.end(), c.begin(), c.end());
    return header;
  };
  const std::vector<uint8_t> plain = {0x00, 0x05};              // peer 5
  const std::vector<uint8_t> timed = {0x80, 0x05, 0x12, 0x34};  // with the sent time
  const std::vector<uint8_t> compressed = {0x40, 0x05};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ackOnly;
  };
  const std::vector<Case> cases = {
      {"one acknowledgement", datagram(plain, {ack}), true},
      {"three", datagram(plain, {ack, ack, ack}), true},
      {"after a sent time", datagram(timed, {ack}), true},
      {"with data behind", datagram(plain, {ack, send}), false},
      {"data alone", datagram(plain, {send}), false},
      {"a header alone", plain, false},
      {"compressed: unreadable here", datagram(compressed, {ack}), false},
      {"a cut-off acknowledgement", datagram(plain, {std::span<const uint8_t>(ack, 7)}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::OnlyAcknowledges(c.bytes.data(), c.bytes.size()), c.ackOnly) << c.what;
  }
}

}  // namespace
}  // namespace roomnet
