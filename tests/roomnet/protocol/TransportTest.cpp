#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "roomnet/protocol/Transport.h"

namespace roomnet {
namespace {

// A listening transport and a connected one, pumped together.
struct Link {
  Link() {
    TransportOptions server;
    server.bindHost = "127.0.0.1";
    server.listen = true;
    EXPECT_TRUE(a.Open(server, nullptr));
    EXPECT_TRUE(b.Open(TransportOptions{}, nullptr));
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
      while (b.Poll(e, 0)) {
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

}  // namespace
}  // namespace roomnet
