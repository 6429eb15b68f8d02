#pragma once
// Test support for the network binding: a room service on 127.0.0.1 (ephemeral port) and client
// Worlds in one process, every World stepped one frame of 0.02 s on its own virtual clock per round,
// the server serviced between them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/ServiceClient.h"
#include "roomnet/server/Server.h"

namespace nettest {

class NetCluster {
 public:
  static constexpr double FRAME = 0.02;

  static roomnet::ServerConfig TestConfig();
  explicit NetCluster(roomnet::ServerConfig config = TestConfig());
  ~NetCluster();

  roomnet::Server& server() { return *server_; }
  uint16_t port() const { return port_; }

  // A World whose network service will connect as user "user-<nickname>".
  engine::World& AddWorld(const std::string& nickname);
  static engine::NetworkService& Net(engine::World& w) { return engine::NetworkService::Get(w); }

  // One frame on every World.
  void Step();
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) Step();
  }
  // Steps until `until` holds; false after maxFrames or three real seconds.
  bool StepUntil(const std::function<bool()>& until, int maxFrames = 5000);

  // A connected World (on the master, not in the lobby).
  engine::World& Connected(const std::string& nickname);
  // A World that created the room and is in it.
  engine::World& Creator(const std::string& nickname, const std::string& room);
  engine::World& Joiner(const std::string& nickname, const std::string& room);

  std::vector<std::string> serverLog;

 private:
  std::unique_ptr<roomnet::Server> server_;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<engine::World>> worlds_;
};

}  // namespace nettest
