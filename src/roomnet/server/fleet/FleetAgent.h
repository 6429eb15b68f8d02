#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "roomnet/server/Server.h"

// A game server as a citizen of an Agones fleet. The agent walks the server through the fleet's
// lifecycle over the SDK's local REST interface:
//   1. reads the GameServer record for the public address and port, and lets the server register with
//      its master under them;
//   2. calls Ready once the server can host rooms, and pings Health every healthIntervalMs from then on
//      (from the server's own thread, so a stuck server stops pinging and the fleet replaces it);
//   3. publishes the rooms and players hosted as the labels "agones.dev/sdk-rooms" and "-players";
//   4. self-allocates when the first room arrives, so the fleet never scales it away mid-match;
//   5. drains when it has been empty for idleShutdownMs after hosting, or on BeginDrain (SIGTERM):
//      no new rooms, running rooms get up to drainGraceMs to end, then Shutdown, and it is finished.
// The SDK may start late or fail: calls run on a worker thread, retry with backoff, and a failure is
// logged once per phase. Nothing the SDK does stops the server serving its rooms.
namespace roomnet {

struct FleetOptions {
  std::string sdkHost = "127.0.0.1";
  uint16_t sdkPort = 9358;
  // The name of this server's port in the GameServer's port list.
  std::string portName = "game";
  uint32_t healthIntervalMs = 2000;
  // After hosting rooms, empty this long: drain and stop (0: never).
  uint32_t idleShutdownMs = 60000;
  // Once draining, running rooms get this long to end before the server stops anyway.
  uint32_t drainGraceMs = 600000;
  // Label updates go out at most this often (each one is a write to the cluster's API).
  uint32_t publishIntervalMs = 1000;
  // Failed lifecycle calls are retried after retryMinMs, doubling up to retryMaxMs.
  uint32_t retryMinMs = 250;
  uint32_t retryMaxMs = 10000;
  // One SDK call waits this long for an answer.
  uint32_t requestTimeoutMs = 2000;
  // A Shutdown the SDK keeps failing is given up after this long: the server stops without it.
  uint32_t shutdownGiveUpMs = 30000;
  LogSink log;  // unset: lines go to standard error
};

enum class FleetPhase : uint8_t {
  Discovering,   // reading the GameServer record for the public address
  Registering,   // address known; waiting until the server can host rooms
  Serving,       // Ready asked for; hosting rooms
  Draining,      // no new rooms; waiting for the hosted ones to end
  ShuttingDown,  // asking the SDK to Shutdown
  Finished,      // the server should stop now
};

const char* FleetPhaseName(FleetPhase phase);

class FleetAgent {
 public:
  // The server must be started; it must outlive the agent, and the agent is used on its thread.
  FleetAgent(Server& server, FleetOptions options);
  ~FleetAgent();
  FleetAgent(const FleetAgent&) = delete;
  FleetAgent& operator=(const FleetAgent&) = delete;

  // Takes in the SDK's answers and moves the lifecycle on; call after each Server::Service.
  void Step();
  // Starts draining (idempotent); why is logged.
  void BeginDrain(const std::string& why);

  FleetPhase Phase() const { return phase_; }
  bool Finished() const { return phase_ == FleetPhase::Finished; }
  // True once the SDK accepted Ready, and once it accepted Allocate.
  bool IsReady() const { return ready_; }
  bool IsAllocated() const { return allocated_; }

  // Services the server and steps until stop is set or the lifecycle is finished, turning drain into
  // BeginDrain; then stops the server.
  void Run(const std::atomic<bool>& stop, const std::atomic<bool>& drain);

 private:
  struct Worker;
  enum Call : uint8_t {
    GET_GAME_SERVER,
    READY,
    HEALTH,
    ALLOCATE,
    ROOMS_LABEL,
    PLAYERS_LABEL,
    SHUTDOWN,
    CALLS
  };
  struct CallState {
    bool busy = false;
    uint64_t nextMs = 0;     // no new attempt before this
    uint32_t delayMs = 0;    // the current backoff
    int loggedInPhase = -1;  // the phase whose failure of this call was logged, -1: none since success
    std::string value;       // the label value in flight
  };

  void Submit(Call call, const std::string& value = {});
  void Answered(Call call, bool ok, const std::string& error, const std::string& body);
  void Failed(Call call, const std::string& error);
  void Succeeded(Call call);
  void Enter(FleetPhase phase);
  void Publish(uint64_t rooms, uint64_t players);
  void ReadLoad();
  void Log(LogLevel level, const std::string& line) const;
  uint64_t Now() const;

  Server& server_;
  FleetOptions options_;
  std::unique_ptr<Worker> worker_;
  FleetPhase phase_ = FleetPhase::Discovering;
  CallState calls_[CALLS];
  bool ready_ = false, allocated_ = false, hosted_ = false;
  uint64_t nextHealthMs_ = 0, nextPublishMs_ = 0, nextLoadCheckMs_ = 0;
  uint64_t emptySinceMs_ = 0, drainStartMs_ = 0, shutdownStartMs_ = 0;
  uint64_t rooms_ = 0, players_ = 0;
  int64_t publishedRooms_ = -1, publishedPlayers_ = -1;
};

}  // namespace roomnet
