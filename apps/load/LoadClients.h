#pragma once
// Many bot-driven game clients in one process (arena-load, and the match-load benchmark), each a
// complete World with its NetworkBotSession, stepped at the game's pace on a few threads. Rooms are
// whole on one thread: client i plays in room i % rooms, the first client of each room is its master
// client, and a room's other members begin only once their master plays. Hundreds of clients must not
// all knock at once: at most `maxConnecting` of them are connecting at any time over all threads (a
// server takes only a few unanswered handshakes from one address), a few more each frame.
//
// SetUp makes the Worlds and begins the first master on the calling thread (so a bad map or rule is
// found before anything runs); Start runs the threads; Stop ends them and leaves the server. Between Start
// and Stop the clients belong to their threads: what other threads may read is the counters here
// (phases, frames, traffic, round-trip samples), each kept with atomics or a lock. The hook runs on a
// client's thread after each of its frames.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/NetworkBotSession.h"
#include "engine/network/NetworkTypes.h"

namespace engine {
class World;
}

class LoadClients {
 public:
  using Phase = NetworkBotSession::Phase;
  struct Client {
    std::unique_ptr<engine::World> world;
    NetworkBotSession session;
    int index = 0;  // 0-based, in the order of the command line's count
    int room = 0;
    bool master = false;
    bool begun = false;
    Phase seen = Phase::Connecting;  // the phase last counted
    double nextSample = 0;           // wall seconds since Start of the next round-trip sample
  };
  struct Settings {
    int clients = 1;
    int rooms = 1;
    int threads = 1;
    int maxConnecting = 8;  // arena-server's own limit of handshakes pending from one address
    // The session of a client (host, port, room name, map, rule...).
    std::function<NetworkBotSession::Settings(const Client&)> session;
    // On the client's thread after each frame of a begun client.
    std::function<void(Client&, int thread)> afterFrame;
    // On each thread before its first frame.
    std::function<void(int thread)> onThreadStart;
  };
  static constexpr double FRAME = 0.02;       // every client steps at the game's own rate
  static constexpr int BEGINS_PER_FRAME = 4;  // per thread

  explicit LoadClients(Settings settings);
  ~LoadClients();
  LoadClients(const LoadClients&) = delete;
  LoadClients& operator=(const LoadClients&) = delete;

  // Makes every client and begins the masters. False with `error` set; `badInput` tells an unknown
  // map or rule (nothing was sent then) from a client that could not start.
  bool SetUp(std::string& error, bool& badInput);
  void Start();
  // Ends the threads (each leaves its server connections first); idempotent.
  void Stop();

  int Count(Phase phase) const { return counts_[static_cast<size_t>(phase)].load(); }
  int Begun() const { return begun_.load(); }
  int Threads() const { return static_cast<int>(groups_.size()); }
  // The first failure a master met before its room was made, or "".
  std::string MasterFailure() const;
  // Frames stepped and frames that came late, over all threads since Start.
  long Frames() const { return frames_.load(); }
  long LateFrames() const { return lateFrames_.load(); }
  // Game seconds per wall second of the slowest thread since Start.
  double Pace() const;
  // The clients' traffic as of their threads' last frames.
  engine::NetworkTraffic Traffic() const;
  // Round trips sampled once a second from every client in its match, in ms.
  std::vector<double> RoundTrips() const;
  // Once stopped: every client, in no particular order.
  std::vector<const Client*> All() const;

 private:
  struct Group {
    std::vector<std::unique_ptr<Client>> clients;
    std::atomic<long> frames{0};
    std::atomic<uint64_t> bytesSent{0}, bytesReceived{0}, messagesReceived{0}, packetsSent{0},
        packetsReceived{0};
  };
  void Run(Group& group, int thread);
  bool Begin(Client& c, std::string& badInput);
  void Count(Client& c);

  Settings settings_;
  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
  std::atomic<int> counts_[static_cast<size_t>(Phase::Failed) + 1] = {};
  std::atomic<int> begun_{0};
  std::atomic<long> frames_{0}, lateFrames_{0};
  std::chrono::steady_clock::time_point start_{};
  mutable std::mutex mutex_;  // guards the two below
  std::vector<double> roundTrips_;
  std::string masterFailure_;
};
