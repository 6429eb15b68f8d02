// A listening transport under traffic no well-behaved peer sends: empty datagrams, bursts of connection
// requests, handshakes that are never acknowledged and many connections from one address.

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "roomnet/protocol/Transport.h"

namespace roomnet {
namespace {

using Clock = std::chrono::steady_clock;

TransportOptions Listening(size_t maxPeers = 64) {
  TransportOptions o;
  o.bindHost = "127.0.0.1";
  o.listen = true;
  o.maxPeers = maxPeers;
  return o;
}

// Polls the listening transport and the others until done() holds or the time is up.
bool PumpUntil(Transport& server, std::vector<Transport*> others, const std::function<bool()>& done,
               int timeoutMs, const std::function<void(const TransportEvent&)>& onServerEvent = {}) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  TransportEvent e;
  while (!done()) {
    while (server.Poll(e, 0)) {
      if (onServerEvent) onServerEvent(e);
    }
    for (Transport* t : others) {
      while (t->Poll(e, 0)) {
      }
      t->Flush();
    }
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return true;
}

// A plain UDP socket, for datagrams ENet would never send, optionally from another loopback address.
struct RawSocket {
  explicit RawSocket(const char* from = "127.0.0.1") {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  }
  ~RawSocket() { close(fd); }
  void SendTo(uint16_t port, const void* data, size_t size) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  int fd = -1;
};

// Bare ENet connections that start a handshake and then go quiet (the host is never serviced again),
// as a flood of spoofed or abandoned connection requests looks to the server.
struct HalfOpenFlood {
  HalfOpenFlood(uint16_t port, size_t count, const char* from = "127.0.0.1") {
    ENetAddress local{};
    enet_address_set_host(&local, from);
    host = enet_host_create(&local, count, 2, 0, 0);
    EXPECT_NE(host, nullptr);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    for (size_t i = 0; i < count; ++i) enet_host_connect(host, &to, 2, 0);
    enet_host_flush(host);
  }
  ~HalfOpenFlood() { enet_host_destroy(host); }
  ENetHost* host = nullptr;
};

TEST(TransportAbuseTest, EmptyDatagramsDoNotEndAReadBeforeTheDatagramsBehindThem) {
  Transport server, client;
  ASSERT_TRUE(server.Open(Listening(), nullptr));
  ASSERT_TRUE(client.Open(TransportOptions{}, nullptr));
  const PeerId toServer = client.Connect("127.0.0.1", server.Port(), nullptr);
  PeerId toClient = 0;
  ASSERT_TRUE(PumpUntil(
      server, {&client}, [&] { return toClient != 0 && client.IsConnected(toServer); }, 3000,
      [&](const TransportEvent& e) {
        if (e.type == TransportEvent::Type::Connected) toClient = e.peer;
      }));
  RawSocket raw;
  for (int i = 0; i < 50; ++i) raw.SendTo(server.Port(), nullptr, 0);
  const std::vector<uint8_t> message = {1, 2, 3};
  client.Queue(toServer, Channel::Reliable, message);
  client.Flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // One poll that does not wait must take in the message behind the fifty empty datagrams.
  TransportEvent e;
  ASSERT_TRUE(server.Poll(e, 0));
  EXPECT_EQ(e.type, TransportEvent::Type::Received);
  EXPECT_EQ(std::vector<uint8_t>(e.bytes.begin(), e.bytes.end()), message);
  EXPECT_GE(server.Stats().datagramsSkipped, 50u);
}

TEST(TransportAbuseTest, OneCycleTakesInEveryConnectionThatCompletedMeanwhile) {
  constexpr size_t COUNT = 40;
  Transport server;
  ASSERT_TRUE(server.Open(Listening(), nullptr));
  std::vector<std::unique_ptr<Transport>> clients;
  std::vector<Transport*> pointers;
  for (size_t i = 0; i < COUNT; ++i) {
    clients.push_back(std::make_unique<Transport>());
    ASSERT_TRUE(clients.back()->Open(TransportOptions{}, nullptr));
    clients.back()->Connect("127.0.0.1", server.Port(), nullptr);
    clients.back()->Flush();
    pointers.push_back(clients.back().get());
  }
  // Let the requests arrive and be answered, then let every client acknowledge the answer while the
  // server looks away.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  TransportEvent e;
  size_t connected = 0;
  while (server.Poll(e, 0)) connected += e.type == TransportEvent::Type::Connected ? 1 : 0;
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (Transport* t : pointers) {
      while (t->Poll(e, 0)) {
      }
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(server.Poll(e, 0));
  connected += e.type == TransportEvent::Type::Connected ? 1 : 0;
  while (server.PollReceived(e)) connected += e.type == TransportEvent::Type::Connected ? 1 : 0;
  EXPECT_EQ(connected, COUNT) << "every acknowledged handshake waiting in the socket, in one network cycle";
}

TEST(TransportAbuseTest, HandshakesNeverAcknowledgedAreForgottenSoTheirSlotsServeRealClients) {
  TransportOptions options = Listening(8);
  options.pendingTimeoutMs = 300;
  Transport server;
  ASSERT_TRUE(server.Open(options, nullptr));
  HalfOpenFlood flood(server.Port(), 8);
  // The flood holds every slot.
  TransportEvent e;
  const auto settle = Clock::now() + std::chrono::milliseconds(50);
  while (Clock::now() < settle) server.Poll(e, 1);
  Transport client;
  ASSERT_TRUE(client.Open(TransportOptions{}, nullptr));
  const PeerId toServer = client.Connect("127.0.0.1", server.Port(), nullptr);
  EXPECT_TRUE(PumpUntil(
      server, {&client}, [&] { return client.IsConnected(toServer); }, 3000))
      << "the half-open connections should have expired long before ENet's own 30 s";
  EXPECT_GE(server.Stats().handshakesExpired, 8u);
}

TEST(TransportAbuseTest, OneAddressGetsOnlyItsShareOfHalfOpenAndOpenConnections) {
  TransportOptions options = Listening(64);
  options.maxPendingPerAddress = 3;
  options.maxPeersPerAddress = 5;
  Transport server;
  ASSERT_TRUE(server.Open(options, nullptr));
  HalfOpenFlood flood(server.Port(), 10, "127.0.0.2");
  TransportEvent e;
  const auto settle = Clock::now() + std::chrono::milliseconds(50);
  while (Clock::now() < settle) server.Poll(e, 1);
  EXPECT_EQ(server.Stats().connectsRefused, 7u) << "three half-open requests from 127.0.0.2 are kept";

  // Full connections from another address stop at five; a third address is still welcome.
  std::vector<std::unique_ptr<Transport>> clients;
  std::vector<PeerId> ids;
  std::vector<Transport*> pointers;
  auto connectFrom = [&](const char* address) {
    TransportOptions o;
    o.bindHost = address;
    clients.push_back(std::make_unique<Transport>());
    EXPECT_TRUE(clients.back()->Open(o, nullptr));
    ids.push_back(clients.back()->Connect("127.0.0.1", server.Port(), nullptr));
    pointers.push_back(clients.back().get());
  };
  for (int i = 0; i < 7; ++i) connectFrom("127.0.0.3");
  connectFrom("127.0.0.4");
  auto connectedCount = [&](size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < to; ++i) n += clients[i]->IsConnected(ids[i]) ? 1 : 0;
    return n;
  };
  EXPECT_TRUE(PumpUntil(
      server, pointers, [&] { return connectedCount(0, 7) == 5 && connectedCount(7, 8) == 1; }, 3000));
  PumpUntil(
      server, pointers, [] { return false; }, 200);
  EXPECT_EQ(connectedCount(0, 7), 5u);
}

}  // namespace
}  // namespace roomnet
