/*
 * Runs servers, clients and raw protocol peers on one thread, talking over the loopback address.
 * Nothing moves unless Pump is called: it services each party in turn until a condition holds or
 * time runs out. AddServer and AddClient set up the parties with their log and event recording,
 * while Connected, Creator and Joiner build on them and pump until the client has reached the
 * wanted state. Failures in these helpers are reported as test failures, but the helper still
 * returns.
 */
#include "roomnet/support/Cluster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/TestServerConfig.h"

namespace roomnet::testing {

// Matches the whole event text, so "LoadLevel" would not find "LoadLevel Arena".
bool Recorder::Has(const std::string& event) const {
  return Count(event) > 0;
}

int Recorder::Count(const std::string& event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// Resets the recorder in place, so its address, which the client holds as its listener, stays
// valid.
void Recorder::Clear() {
  *this = Recorder();
}

// Only starts the connection. It completes, and the hello goes out, in later calls to Service.
RawPeer::RawPeer(uint16_t port, const std::string& nick, bool hello) : nickname(nick), helloOnConnect(hello) {
  TransportOptions options;
  options.maxPeers = 2;
  std::string error;
  EXPECT_TRUE(transport.Open(options, &error)) << error;
  peer = transport.Connect("127.0.0.1", port, &error);
  EXPECT_NE(peer, 0u) << error;
}

void RawPeer::SendBytes(std::span<const uint8_t> bytes, Channel channel) {
  transport.Queue(peer, channel, bytes);
  transport.Flush();
}

// Drains the waiting transport events. A payload can hold several messages, so decoding goes on
// from the offset until the end or a broken message; any other failed message is skipped and the
// loop continues.
void RawPeer::Service() {
  TransportEvent e;
  while (transport.Poll(e, 0)) {
    if (e.type == TransportEvent::Type::Connected) {
      connected = true;
      if (helloOnConnect) {
        Hello hello;
        hello.appId = "arena";
        hello.userId = "raw-" + nickname;
        hello.nickname = nickname;
        Send(hello);
      }
    } else if (e.type == TransportEvent::Type::Disconnected) {
      connected = false;
      disconnectData = e.data;
    } else {
      // Kept before decoding, so ReceivedBytesContain also sees bytes that yield no message.
      allReceived.insert(allReceived.end(), e.bytes.begin(), e.bytes.end());
      size_t offset = 0;
      AnyMessage m;
      while (true) {
        DecodeStatus s = DecodeNext(e.bytes, offset, Sender::Server, m);
        if (s == DecodeStatus::End || s == DecodeStatus::Broken) break;
        if (s == DecodeStatus::Ok) messages.push_back(m);
      }
    }
  }
  transport.Flush();
}

bool RawPeer::ReceivedBytesContain(const std::string& text) const {
  return std::search(allReceived.begin(), allReceived.end(), text.begin(), text.end()) != allReceived.end();
}

ServerConfig Cluster::TestConfig() {
  return testsupport::TestServerConfig();
}

Cluster::Cluster(ServerConfig config) {
  AddServer(std::move(config));
}

// The servers' log callbacks write to logs through this object, so the servers must be gone before
// its members are.
Cluster::~Cluster() {
  // Clients first, so that servers see them leave rather than time out.
  clients_.clear();
  raw_.clear();
  servers_.clear();
}

Server& Cluster::AddServer(ServerConfig config) {
  // Replaces any log callback in the given config. It captures this, so the cluster must stay at
  // one address while its servers live.
  config.log = [this](LogLevel, const std::string& line) { logs.push_back(line); };
  auto server = std::make_unique<Server>(std::move(config));
  std::string error;
  EXPECT_TRUE(server->Start(&error)) << error;
  ports_.push_back(server->Port());
  servers_.push_back(std::move(server));
  return *servers_.back();
}

ClientSettings Cluster::Settings(const std::string& nickname) {
  ClientSettings s;
  s.nickname = nickname;
  s.userId = "user-" + nickname;
  s.connectTimeoutMs = 2000;
  return s;
}

// The nickname argument overrides the one in settings. The recorder is attached before the client
// connects, so it misses no event, and it is allocated on its own so that its address survives
// growth of the list.
Client& Cluster::AddClient(const std::string& nickname, ClientSettings settings) {
  settings.nickname = nickname;
  ClientSlot slot;
  slot.client = std::make_unique<Client>(std::move(settings));
  slot.events = std::make_unique<Recorder>();
  slot.client->AddListener(slot.events.get());
  clients_.push_back(std::move(slot));
  return *clients_.back().client;
}

// Finds the client by address, not by name, so two clients may share a nickname.
Recorder& Cluster::EventsOf(const Client& client) {
  for (ClientSlot& slot : clients_) {
    if (slot.client.get() == &client) return *slot.events;
  }
  throw std::logic_error("unknown client");
}

RawPeer& Cluster::AddRawPeer(const std::string& nickname, bool hello) {
  raw_.push_back(std::make_unique<RawPeer>(port(), nickname, hello));
  return *raw_.back();
}

// A paused client stays connected but is skipped by Pump, so it neither reads nor sends there
// until it is resumed.
void Cluster::SetPaused(const Client& client, bool paused) {
  for (ClientSlot& slot : clients_) {
    if (slot.client.get() == &client) slot.paused = paused;
  }
}

// Runs at least one full round, even with a timeout of 0. The condition is tested before the
// deadline, so a result reached in the last round still counts. Calls run on the caller's thread,
// so conditions may read client state without locks.
bool Cluster::Pump(const std::function<bool()>& until, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (auto& s : servers_) s->Service(0);
    for (auto& step : steps) step();
    for (ClientSlot& slot : clients_) {
      if (!slot.paused) slot.client->Service();
    }
    for (auto& r : raw_) r->Service();
    // A second pass lets the servers take up what the clients and peers have just sent, without
    // waiting for the next round.
    for (auto& s : servers_) s->Service(0);
    if (until && until()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

void Cluster::PumpFor(int ms) {
  // With no condition the loop can end only at the deadline, so the full time is spent.
  Pump(nullptr, ms);
}

Client& Cluster::Connected(const std::string& nickname, ClientSettings settings) {
  Client& c = AddClient(nickname, std::move(settings));
  // EXPECT is used because the ASSERT macros need a function returning void. On failure the client
  // is returned unconnected.
  EXPECT_TRUE(c.ConnectToMaster("127.0.0.1", port()));
  EXPECT_TRUE(Pump([&] { return c.State() == ClientState::ConnectedToMaster; }))
      << nickname << " did not connect";
  return c;
}

Client& Cluster::Creator(const std::string& nickname, const std::string& room, RoomOptions options) {
  Client& c = Connected(nickname);
  EXPECT_TRUE(c.CreateRoom(room, options));
  EXPECT_TRUE(Pump([&] { return c.InRoom(); })) << nickname << " did not create " << room;
  return c;
}

Client& Cluster::Joiner(const std::string& nickname, const std::string& room, const std::string& password) {
  Client& c = Connected(nickname);
  EXPECT_TRUE(c.JoinRoom(room, password));
  EXPECT_TRUE(Pump([&] { return c.InRoom(); })) << nickname << " did not join " << room;
  return c;
}

bool Cluster::LogsContain(const std::string& text) const {
  return std::any_of(logs.begin(), logs.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Counts matching lines; a line that holds the text twice counts once.
int Cluster::LogsCount(const std::string& text) const {
  return static_cast<int>(std::count_if(
      logs.begin(), logs.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

}  // namespace roomnet::testing
