#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "roomnet/server/ServerConfig.h"

namespace roomnet {

// The room service in one process: any mix of the name-server, master and game-server roles on one
// UDP port. Single-threaded: Service (or Run) must be called from one thread at a time.
class Server {
 public:
  explicit Server(ServerConfig config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the port; false with a reason when it cannot.
  bool Start(std::string* error);
  // The bound port (useful when the configuration asked for port 0).
  uint16_t Port() const;

  // Handles what arrived, waiting up to timeoutMs for it, runs timers and flushes queued messages
  // when the flush interval has passed.
  void Service(uint32_t timeoutMs = 0);
  // Services until stop becomes true, then shuts down cleanly.
  void Run(const std::atomic<bool>& stop);
  // Tells every connection the server is stopping (ServerShutdown) and closes the port.
  void Stop();

  // Where clients reach this game server from outside, learnt after start (a fleet manager's record
  // of its node's address and mapped port). Used from the next registration with the master on.
  void SetPublicAddress(const std::string& host, uint16_t port);
  // True while new rooms may be placed here: a game server whose master is in this process or has
  // accepted its registration, and that is not draining.
  bool CanHostRooms() const;
  // Takes no new rooms from now on and tells the master so; rooms already hosted run until they close.
  void Drain();

  ServerStats Stats() const;
  const ServerConfig& Config() const;
  void SetFaults(const FaultConfig& faults);
  // Changes ServerConfig::cycleBudget of a running server.
  void SetCycleBudget(double budget);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace roomnet
