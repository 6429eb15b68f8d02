#pragma once
// The room service's load run, shared by the benchmarks that measure it (bench_roomnet_load) or measure
// against it (bench_match_load): bot clients that stream transforms and send calls in rooms of 10, the
// plain ENet relay that carries the same traffic with nothing of the service, the histograms and the
// server-thread CPU sampling of the measured window.
//
// RunService(players, seconds) and RunRelay(players, tickMs, seconds) each run one measured window and
// answer its figures (RunService(players, latePlayers, seconds) also has latePlayers join while the
// others stream); LoadServerConfig(players) is the service's configuration for such a run.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "roomnet/client/Client.h"
#include "roomnet/server/Server.h"

namespace roomload {

using namespace roomnet;
using Clock = std::chrono::steady_clock;

constexpr int ROOM_SIZE = 10;
constexpr int64_t STREAM_PERIOD_US = 50000;  // 20 Hz
constexpr int64_t RPC_PERIOD_US = 500000;    // 2 Hz
constexpr int64_t SWEEP_US = 10000;          // every bot is serviced at least this often (acks, resends)
constexpr int64_t BUCKET_US = 50;
constexpr size_t BUCKETS = 40000;  // up to 2 s
constexpr size_t RELAY_STREAM_BYTES = 40, RELAY_CALL_BYTES = 24;
constexpr auto SETUP_LIMIT = std::chrono::seconds(120);

inline const Clock::time_point EPOCH = Clock::now();

inline int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - EPOCH).count();
}

inline double EnvNumber(const char* name, double fallback) {
  const char* s = std::getenv(name);
  return s && *s ? std::atof(s) : fallback;
}

// The core named by ARENA_BENCH_SERVER_CPU, or -1.
inline int ServerCpu() {
  const char* s = std::getenv("ARENA_BENCH_SERVER_CPU");
  return s && *s ? std::atoi(s) : -1;
}

// Pins the calling thread to the server's core, or (bots) to every core but it.
inline void PinThread(bool server) {
  const int cpu = ServerCpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (server) {
    CPU_SET(cpu, &set);
  } else {
    for (int i = 0; i < static_cast<int>(std::thread::hardware_concurrency()); ++i)
      if (i != cpu) CPU_SET(i, &set);
  }
  if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0)
    std::fprintf(stderr, "cannot pin a thread to core %d\n", cpu);
}

// ARENA_BENCH_HOG=S (0 to 1, with ARENA_BENCH_SERVER_CPU): a thread pinned to the server's core spins
// for that share of every 10 ms, as another process on an oversubscribed core would.
class CoreHog {
 public:
  CoreHog() {
    const double share = std::clamp(EnvNumber("ARENA_BENCH_HOG", 0), 0.0, 1.0);
    if (share <= 0 || ServerCpu() < 0) return;
    thread_ = std::thread([this, share] {
      PinThread(true);
      constexpr auto PERIOD = std::chrono::milliseconds(10);
      while (!stop_.load(std::memory_order_relaxed)) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < PERIOD * share) {
        }
        std::this_thread::sleep_until(start + PERIOD);
      }
    });
  }
  ~CoreHog() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  CoreHog(const CoreHog&) = delete;
  CoreHog& operator=(const CoreHog&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

inline bool Verbose() {
  return std::getenv("ARENA_BENCH_VERBOSE") != nullptr;
}

inline double OwnThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Histogram {
  std::vector<uint64_t> buckets = std::vector<uint64_t>(BUCKETS + 1, 0);
  uint64_t count = 0;
  int64_t maxUs = 0;
  void Add(int64_t us) {
    ++count;
    maxUs = std::max(maxUs, us);
    ++buckets[std::min<size_t>(static_cast<size_t>(std::max<int64_t>(us, 0) / BUCKET_US), BUCKETS)];
  }
  void Merge(const Histogram& o) {
    for (size_t i = 0; i < buckets.size(); ++i) buckets[i] += o.buckets[i];
    count += o.count;
    maxUs = std::max(maxUs, o.maxUs);
  }
  double PercentileMs(double p) const {
    if (count == 0) return 0;
    const uint64_t target = static_cast<uint64_t>(p * static_cast<double>(count));
    uint64_t seen = 0;
    for (size_t i = 0; i < buckets.size(); ++i) {
      seen += buckets[i];
      if (seen > target) return static_cast<double>((i + 1) * BUCKET_US) / 1000.0;
    }
    return static_cast<double>(BUCKETS * BUCKET_US) / 1000.0;
  }
};

// The measurement window, by send time: a message counts when it was sent inside it, wherever it
// arrives, so nothing in flight at the window's end reads as lost.
struct Window {
  std::atomic<int64_t> startUs{INT64_MAX}, endUs{INT64_MAX};
  bool Contains(int64_t us) const {
    return us >= startUs.load(std::memory_order_relaxed) && us < endUs.load(std::memory_order_relaxed);
  }
};

// What one bot thread counts; read after the thread has ended.
struct Tally {
  const Window* window = nullptr;
  Histogram streamLatency, rpcLatency;
  uint64_t streamsSent = 0, streamsExpected = 0, streamsReceived = 0, rpcsSent = 0, rpcsReceived = 0;
  uint64_t refusedJoins = 0;
  int turnedAway = 0;  // bots of the set-up that gave up after refusal upon refusal (ServerFull)
  int players = 0;     // bots of the thread that stream (late joiners: that stream at the end)
  int dropped = 0;     // bots that streamed and are no longer in their room at the end
  void Received(int64_t sentUs, bool rpc) {
    if (!window->Contains(sentUs)) return;
    const int64_t latency = NowUs() - sentUs;
    if (rpc) {
      ++rpcsReceived;
      rpcLatency.Add(latency);
    } else {
      ++streamsReceived;
      streamLatency.Add(latency);
    }
  }
};

// Shared by the bot threads of one run: how many are set up, and when streaming starts.
struct Start {
  std::atomic<int> ready{0};         // bots set up
  std::atomic<int> setUpThreads{0};  // threads done setting up (whether or not all their bots made it)
  std::atomic<int64_t> goUs{0};      // 0 until every bot is set up (or set-up gave up)
  std::atomic<bool> stop{false};
};

// One simulated player, whatever it talks to.
class BotBase {
 public:
  virtual ~BotBase() = default;
  virtual int Socket() const = 0;
  virtual void Service() = 0;
  virtual bool Streaming() const = 0;  // in its room (or group), so it sends
  virtual int Listeners() const = 0;   // how many receive what it sends
  virtual void SendStream(int32_t nowUs) = 0;
  virtual void SendCall(int32_t nowUs) = 0;
  bool streamed = false;  // has sent at least once
};

class RoomBot final : public BotBase, public ClientListener {
 public:
  RoomBot(Tally& tally, const std::string& name) : tally_(tally) {
    ClientSettings s;
    s.nickname = name;
    s.userId = name;
    s.sendRate = 40;  // the bot itself keeps the 20 Hz cadence
    s.connectTimeoutMs = 60000;
    s.timeoutMs = 60000;
    client = std::make_unique<Client>(s);
    client->AddListener(this);
  }
  int Socket() const override { return client->SocketHandle(); }
  void Service() override { client->Service(); }
  bool Streaming() const override { return client->InRoom() && viewId != 0; }
  int Listeners() const override {
    const JoinedRoom* room = client->CurrentRoom();
    return room ? static_cast<int>(room->players.size()) - 1 : 0;
  }
  void SendStream(int32_t nowUs) override {
    const float t = static_cast<float>(nowUs % 1000) * 0.001f;
    client->SendStream(viewId, {Value(Vec3{t, 1.5f, -t}), Value(Vec3{0, t * 90, 0}), Value(nowUs)});
    client->Service();  // what a game sends leaves at the end of its frame
  }
  void SendCall(int32_t nowUs) override {
    client->SendRpc(viewId, "RpcTick", RpcTarget::Others, {Value(nowUs)});
    client->Service();
  }
  void OnStream(int32_t, const Array& data) override {
    if (data.size() >= 3) tally_.Received(data[2].AsInt(), false);
  }
  void OnRemoteCall(const RemoteCall& call) override {
    if (!call.args.empty()) tally_.Received(call.args[0].AsInt(), true);
  }
  Tally& tally() { return tally_; }
  void OnJoinRoomFailed(uint16_t code, const std::string&) override { Failed(code); }
  void OnCreateRoomFailed(uint16_t code, const std::string&) override { Failed(code); }

  std::unique_ptr<Client> client;
  int32_t viewId = 0;
  bool refused = false;  // refused for capacity: ask again a little later
  int refusals = 0;      // refused for capacity so far
  bool gaveUp = false;   // refused too often during the set-up: stays out of the run
  bool asking = false;   // a late joiner's create or join is unanswered

 private:
  void Failed(uint16_t code) {
    asking = false;
    if (code != static_cast<uint16_t>(RoomError::ServerFull)) return;
    refused = true;
    ++refusals;
    ++tally_.refusedJoins;
  }
  Tally& tally_;
};

// ENet's congestion throttle would thin out transforms; the service's transport turns it off the
// same way, so both sides of the comparison run ENet alike.
inline void KeepFullRate(ENetPeer* peer) {
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

// A bot of the plain relay: a bare ENet host, one connection, raw bytes.
class RelayBot final : public BotBase {
 public:
  RelayBot(Tally& tally, uint32_t group) : tally_(tally), group_(group) {
    host_ = enet_host_create(nullptr, 1, 2, 0, 0);
  }
  ~RelayBot() override {
    if (peer_) enet_peer_reset(peer_);
    if (host_) enet_host_destroy(host_);
  }
  void Connect(uint16_t port) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    peer_ = enet_host_connect(host_, &address, 2, 0);
  }
  bool Connected() const { return connected_; }
  int Socket() const override { return host_ ? static_cast<int>(host_->socket) : -1; }
  void Service() override {
    ENetEvent event;
    while (host_ && enet_host_service(host_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        connected_ = true;
        KeepFullRate(event.peer);
        // The relay's only handshake: which group this connection belongs to.
        Send(0, &group_, sizeof group_, sizeof group_);
      } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        int32_t sent = 0;
        if (event.packet->dataLength >= sizeof sent) std::memcpy(&sent, event.packet->data, sizeof sent);
        tally_.Received(sent, event.channelID == 0);
        enet_packet_destroy(event.packet);
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        connected_ = false;
      }
    }
  }
  bool Streaming() const override { return connected_; }
  int Listeners() const override { return ROOM_SIZE - 1; }
  void SendStream(int32_t nowUs) override {
    Send(1, &nowUs, sizeof nowUs, RELAY_STREAM_BYTES);
    enet_host_flush(host_);
  }
  void SendCall(int32_t nowUs) override {
    Send(0, &nowUs, sizeof nowUs, RELAY_CALL_BYTES);
    enet_host_flush(host_);
  }

 private:
  void Send(uint8_t channel, const void* head, size_t headBytes, size_t total) {
    uint8_t bytes[64] = {};
    std::memcpy(bytes, head, headBytes);
    ENetPacket* packet = enet_packet_create(bytes, total, channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
  }
  Tally& tally_;
  uint32_t group_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
};

// Services bots until done() holds or the run moved on (set-up given up, or over).
template <class Done>
inline void ServiceUntil(std::vector<std::unique_ptr<BotBase>>& bots, const Start& start, Done done) {
  while (!start.stop.load() && start.goUs.load() == 0 && !done()) {
    for (auto& b : bots) b->Service();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// Refusals a bot of the set-up takes (one every half second) before it gives up: a server past its
// capacity refuses for as long as its members stay, while a burst of joins is refused only until the
// cost of those just let in has shown.
constexpr int SETUP_ASKS = 10;

// Joins the bots of some rooms: the first of each ten creates the room, the others join it; a
// ServerFull refusal is asked again after a pause, as a client would, up to SETUP_ASKS times; the
// bots of a room that could not be made give up with its creator.
inline void SetUpRoomBots(std::vector<std::unique_ptr<BotBase>>& all, uint16_t port, const Start& start) {
  std::vector<RoomBot*> bots;
  for (auto& b : all) bots.push_back(static_cast<RoomBot*>(b.get()));
  for (RoomBot* b : bots) b->client->ConnectToMaster("127.0.0.1", port);
  ServiceUntil(all, start, [&] {
    return std::all_of(bots.begin(), bots.end(),
                       [](RoomBot* b) { return b->client->State() == ClientState::ConnectedToMaster; });
  });
  auto retryRefused = [&](size_t i) {
    RoomBot* b = bots[i];
    if (!b->refused || b->client->InRoom() || b->gaveUp) return;
    b->refused = false;
    if (b->refusals >= SETUP_ASKS || (i % ROOM_SIZE != 0 && bots[i - i % ROOM_SIZE]->gaveUp)) {
      b->gaveUp = true;
      return;
    }
    if (i % ROOM_SIZE == 0) {
      RoomOptions options;
      options.maxPlayers = ROOM_SIZE;
      b->client->CreateRoom("load-" + b->client->UserId(), options);
    } else if (const JoinedRoom* room = bots[i - i % ROOM_SIZE]->client->CurrentRoom()) {
      b->client->JoinRoom(room->name);
    }
  };
  auto settled = [](RoomBot* b) { return b->client->InRoom() || b->gaveUp; };
  for (size_t i = 0; i < bots.size(); i += ROOM_SIZE) {
    bots[i]->refused = true;
    retryRefused(i);
  }
  int64_t nextRetry = NowUs() + 500000;
  auto roomsMade = [&] {
    if (NowUs() >= nextRetry) {
      nextRetry = NowUs() + 500000;
      for (size_t i = 0; i < bots.size(); i += ROOM_SIZE) retryRefused(i);
    }
    for (size_t i = 0; i < bots.size(); i += ROOM_SIZE) {
      if (!settled(bots[i])) return false;
    }
    return true;
  };
  ServiceUntil(all, start, roomsMade);
  for (size_t i = 0; i < bots.size(); ++i) {
    if (i % ROOM_SIZE == 0) continue;
    bots[i]->refused = true;
    retryRefused(i);
  }
  ServiceUntil(all, start, [&] {
    if (NowUs() >= nextRetry) {
      nextRetry = NowUs() + 500000;
      for (size_t i = 0; i < bots.size(); ++i) retryRefused(i);
    }
    return std::all_of(bots.begin(), bots.end(), settled);
  });
  for (RoomBot* b : bots) {
    if (b->client->InRoom()) b->viewId = b->client->Instantiate("Bot", {}, {}).value_or(0);
    // One turned away goes elsewhere, as a player would, instead of idling on the server.
    if (b->gaveUp && !b->client->InRoom()) {
      ++b->tally().turnedAway;
      b->client->Disconnect();
    }
  }
}

inline void SetUpRelayBots(std::vector<std::unique_ptr<BotBase>>& all, uint16_t port, const Start& start) {
  for (auto& b : all) static_cast<RelayBot*>(b.get())->Connect(port);
  ServiceUntil(all, start, [&] {
    return std::all_of(all.begin(), all.end(),
                       [](auto& b) { return static_cast<RelayBot*>(b.get())->Connected(); });
  });
}

// Late joiners arrive while everyone else already streams, as players do on a live server: each asks
// for its room (the first of each ten creates it), asks again half a second after a refusal, and
// streams as soon as it is in.
inline void StepLateBots(std::vector<std::unique_ptr<BotBase>>& all) {
  constexpr int64_t RETRY_US = 500000;
  std::vector<RoomBot*> bots;
  for (auto& b : all) bots.push_back(static_cast<RoomBot*>(b.get()));
  static thread_local int64_t nextAsk = 0;
  const bool ask = NowUs() >= nextAsk;
  if (ask) nextAsk = NowUs() + RETRY_US;
  for (size_t i = 0; i < bots.size(); ++i) {
    RoomBot* b = bots[i];
    if (b->client->InRoom()) {
      b->asking = false;
      if (b->viewId == 0) b->viewId = b->client->Instantiate("Bot", {}, {}).value_or(0);
      continue;
    }
    if (!ask || b->asking || b->client->State() != ClientState::ConnectedToMaster) continue;
    if (i % ROOM_SIZE == 0) {
      RoomOptions options;
      options.maxPlayers = ROOM_SIZE;
      b->asking = b->client->CreateRoom("late-" + b->client->UserId(), options);
    } else if (const JoinedRoom* room = bots[i - i % ROOM_SIZE]->client->CurrentRoom()) {
      b->asking = b->client->JoinRoom(room->name);
    }
  }
}

inline void ConnectLateBots(std::vector<std::unique_ptr<BotBase>>& all, uint16_t port) {
  for (auto& b : all) static_cast<RoomBot*>(b.get())->client->ConnectToMaster("127.0.0.1", port);
}

// The bots of one thread: set up, wait for every other thread's, then send on schedule, each bot
// serviced as soon as its socket has something to read. Late joiners (setUp null) wait for the others
// to stream for a second, then connect and join while the schedule runs.
inline void BotThread(std::vector<std::unique_ptr<BotBase>>& bots, size_t firstIndex,
                      void (*setUp)(std::vector<std::unique_ptr<BotBase>>&, uint16_t, const Start&),
                      uint16_t port, Start& start, Tally& tally) {
  // The bots stand for clients on other machines: they must not take the server's core from it.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
              static_cast<int>(EnvNumber("ARENA_BENCH_BOT_NICE", 10)));
  PinThread(false);
  const bool late = setUp == nullptr;
  if (!late) {
    setUp(bots, port, start);
    start.ready.fetch_add(
        static_cast<int>(std::count_if(bots.begin(), bots.end(), [](auto& b) { return b->Streaming(); })));
    start.setUpThreads.fetch_add(1);
  }
  while (!start.stop.load() && start.goUs.load() == 0) {
    for (auto& b : bots) b->Service();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const int64_t go = start.goUs.load() + (late ? 1000000 : 0);
  if (late) {
    while (!start.stop.load() && NowUs() < go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ConnectLateBots(bots, port);
  }

  const int poller = epoll_create1(0);
  using Due = std::pair<int64_t, uint32_t>;  // when, bot index * 2 + (1 for a call)
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> schedule;
  for (size_t i = 0; i < bots.size(); ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = static_cast<uint32_t>(i);
    if (bots[i]->Socket() >= 0) epoll_ctl(poller, EPOLL_CTL_ADD, bots[i]->Socket(), &ev);
    if (!late && !bots[i]->Streaming()) continue;
    if (!late) ++tally.players;
    // Spread the senders over the period, as real clients are.
    const auto global = static_cast<int64_t>(firstIndex + i);
    schedule.emplace(go + global * 7919 % STREAM_PERIOD_US, static_cast<uint32_t>(i * 2));
    schedule.emplace(go + global * 104729 % RPC_PERIOD_US, static_cast<uint32_t>(i * 2 + 1));
  }
  std::vector<epoll_event> events(512);
  int64_t nextSweep = NowUs() + SWEEP_US;
  while (!start.stop.load(std::memory_order_relaxed)) {
    int64_t now = NowUs();
    const int64_t wake = std::min(nextSweep, schedule.empty() ? nextSweep : schedule.top().first);
    const int64_t waitUs = std::max<int64_t>(0, wake - now);
    timespec timeout{static_cast<time_t>(waitUs / 1000000), static_cast<long>(waitUs % 1000000) * 1000};
    const int n = epoll_pwait2(poller, events.data(), static_cast<int>(events.size()), &timeout, nullptr);
    for (int i = 0; i < n; ++i) bots[events[static_cast<size_t>(i)].data.u32]->Service();
    now = NowUs();
    while (!schedule.empty() && schedule.top().first <= now) {
      const auto [when, slot] = schedule.top();
      schedule.pop();
      BotBase& bot = *bots[slot / 2];
      const bool call = slot % 2 == 1;
      if (!bot.Streaming()) {  // a late joiner not yet in, or a bot that lost its room
        schedule.emplace(when + (call ? RPC_PERIOD_US : STREAM_PERIOD_US), slot);
        continue;
      }
      bot.streamed = true;
      const auto sentAt = static_cast<int32_t>(NowUs());
      if (call) {
        bot.SendCall(sentAt);
      } else {
        bot.SendStream(sentAt);
      }
      if (tally.window->Contains(sentAt)) {
        if (call) {
          ++tally.rpcsSent;
        } else {
          ++tally.streamsSent;
          tally.streamsExpected += static_cast<uint64_t>(bot.Listeners());
        }
      }
      schedule.emplace(when + (call ? RPC_PERIOD_US : STREAM_PERIOD_US), slot);
    }
    if (now >= nextSweep) {
      for (auto& b : bots) b->Service();
      if (late) StepLateBots(bots);
      nextSweep = now + SWEEP_US;
    }
  }
  close(poller);
  for (auto& b : bots) {
    if (late && b->Streaming()) ++tally.players;
    if (b->streamed && !b->Streaming()) ++tally.dropped;
  }
}

// What the kernel dropped at one UDP socket for a full receive buffer.
inline uint64_t SocketDrops(uint16_t port) {
  std::ifstream udp("/proc/net/udp");
  std::string line;
  std::getline(udp, line);  // header
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(udp, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;
    if (local.size() < 5 || local.compare(local.size() - 5, 5, wanted) != 0) continue;
    std::string field, last;
    while (fields >> field) last = field;
    return std::stoull(last);
  }
  return 0;
}

inline void RaiseFileLimit(size_t needed) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < needed) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, needed);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// One side's figures over the measured window.
struct Measured {
  bool ok = false;
  int players = 0;       // in their rooms (or groups) when streaming began
  double serverCpu = 0;  // share of one core
  double p50 = 0, p99 = 0, maxMs = 0, callP99 = 0;
  double lostShare = 0;
  double datagramsPerPlayerSecond = 0;
  // The service's: datagrams with nothing but acknowledgements it sent, datagrams it read and those of
  // them with nothing but acknowledgements, per player-second (the relay's stay 0: it is bare ENet).
  double ackOnlySentPerPlayerSecond = 0, receivedPerPlayerSecond = 0, ackOnlyReceivedPerPlayerSecond = 0;
  uint64_t socketDrops = 0;   // at the server's socket
  uint32_t intervalMs = 0;    // the service's coalescing interval at the window's end (the relay's tick)
  uint64_t refusedJoins = 0;  // while everyone was held back
  int turnedAway = 0;         // bots of the set-up that gave up after SETUP_ASKS refusals
  double lagMs = 0;           // the service's lag behind its schedule at the window's end (p90)
  double coreShare = 1;       // the share of its core the service got while it had work, then
  double memberCostUs = 0;    // what it took a member to cost then (CPU microseconds a second)
  bool memberCostMeasured = false;
  int latePlayers = 0, lateIn = 0;  // late joiners, and those of them streaming at the end
  uint64_t lateRefused = 0;         // their refusals (each asks again after half a second)
  int dropped = 0;                  // bots that streamed and lost their room or connection
  double PlayersPerCore() const { return serverCpu > 0 ? (players + lateIn) / serverCpu : 0; }
};

// What a server thread samples when the window opens and closes.
struct Samples {
  double cpuStart = 0, cpuEnd = 0;
  uint64_t datagramsStart = 0, datagramsEnd = 0;
  uint32_t intervalEnd = 0;
  ServerStats statsStart, statsEnd;  // the service's, when the window opened and closed
};

// Runs the bots against a server on port: set-up, the hold, warm-up, the window; fills in what the
// bots measured. The server's own thread samples itself by `window`.
// latePlayers (the service only) more try to join once the others stream.
inline Measured RunBots(int players, int latePlayers, bool relay, uint16_t port, Window& window, Start& start,
                        double seconds) {
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 2, 1, 12);
  const int rooms = players / ROOM_SIZE;
  const int lateRooms = relay ? 0 : latePlayers / ROOM_SIZE;
  const int lateThreads = lateRooms > 0 ? std::clamp(lateRooms / 40, 1, 4) : 0;
  const int allThreads = threads + lateThreads;
  std::vector<Tally> tallies(allThreads);
  std::vector<std::vector<std::unique_ptr<BotBase>>> groups(allThreads);
  std::vector<size_t> firstIndex(allThreads, 0);
  for (int t = 0; t < allThreads; ++t) tallies[t].window = &window;
  for (int r = 0; r < rooms + lateRooms; ++r) {
    const int t = r < rooms ? r % threads : threads + (r - rooms) % lateThreads;
    for (int m = 0; m < ROOM_SIZE; ++m) {
      if (relay) {
        groups[t].push_back(std::make_unique<RelayBot>(tallies[t], static_cast<uint32_t>(r)));
      } else {
        groups[t].push_back(std::make_unique<RoomBot>(
            tallies[t], (r < rooms ? "bot-" : "late-") + std::to_string(r) + "-" + std::to_string(m)));
      }
    }
  }
  size_t index = 0;
  for (int t = 0; t < allThreads; ++t) {
    firstIndex[t] = index;
    index += groups[t].size();
  }
  std::vector<std::thread> workers;
  for (int t = 0; t < allThreads; ++t) {
    auto setUp = t >= threads ? nullptr : relay ? SetUpRelayBots : SetUpRoomBots;
    workers.emplace_back(
        [&, t, setUp] { BotThread(groups[t], firstIndex[t], setUp, port, start, tallies[t]); });
  }
  const auto setUpStart = Clock::now();
  while (start.setUpThreads.load() < threads && Clock::now() < setUpStart + SETUP_LIMIT) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Measured m;
  std::fprintf(stderr, "%s: %d of %d bots set up after %.1f s\n", relay ? "relay" : "service",
               start.ready.load(), rooms * ROOM_SIZE,
               std::chrono::duration<double>(Clock::now() - setUpStart).count());
  const int64_t go = NowUs() + 200000;
  start.goUs.store(go);
  const int64_t windowStart = go + 2000000;  // after a warm-up at full load
  const int64_t windowEnd = windowStart + static_cast<int64_t>(seconds * 1e6);
  window.startUs.store(windowStart);
  window.endUs.store(windowEnd);
  std::this_thread::sleep_for(std::chrono::microseconds(windowStart - NowUs()));
  const uint64_t socketBefore = SocketDrops(port);
  std::this_thread::sleep_for(std::chrono::microseconds(windowEnd - NowUs()));
  m.socketDrops = SocketDrops(port) - socketBefore;
  std::fprintf(stderr, "%s: %llu datagrams dropped at the server's socket in the window\n",
               relay ? "relay" : "service", static_cast<unsigned long long>(m.socketDrops));
  // What was sent inside the window still arrives and counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  start.stop.store(true);
  for (auto& w : workers) w.join();
  groups.clear();

  Histogram streams, calls;
  uint64_t expected = 0, received = 0;
  for (size_t i = 0; i < tallies.size(); ++i) {
    const Tally& t = tallies[i];
    streams.Merge(t.streamLatency);
    calls.Merge(t.rpcLatency);
    expected += t.streamsExpected;
    received += t.streamsReceived;
    m.dropped += t.dropped;
    if (static_cast<int>(i) < threads) {
      m.refusedJoins += t.refusedJoins;
      m.turnedAway += t.turnedAway;
      m.players += t.players;
    } else {
      m.lateRefused += t.refusedJoins;
      m.lateIn += t.players;
    }
  }
  m.latePlayers = lateRooms * ROOM_SIZE;
  m.ok = m.players > 0;
  m.lostShare = expected ? 1.0 - static_cast<double>(received) / static_cast<double>(expected) : 0;
  m.p50 = streams.PercentileMs(0.50);
  m.p99 = streams.PercentileMs(0.99);
  m.maxMs = static_cast<double>(streams.maxUs) / 1000.0;
  m.callP99 = calls.PercentileMs(0.99);
  return m;
}

// Samples a server's thread when the window opens and closes.
struct Sampler {
  const Window& window;
  Samples samples;
  bool haveStart = false, haveEnd = false;
  template <class Datagrams, class Interval>
  void Check(Datagrams datagrams, Interval interval) {
    const int64_t now = NowUs();
    if (!haveStart && now >= window.startUs.load()) {
      samples.cpuStart = OwnThreadCpuSeconds();
      samples.datagramsStart = datagrams();
      haveStart = true;
    }
    if (!haveEnd && now >= window.endUs.load()) {
      samples.cpuEnd = OwnThreadCpuSeconds();
      samples.datagramsEnd = datagrams();
      samples.intervalEnd = interval();
      haveEnd = true;
    }
  }
};

inline void Finish(Measured& m, const Samples& s, double seconds) {
  m.serverCpu = (s.cpuEnd - s.cpuStart) / seconds;
  const int served = m.players + m.lateIn;
  m.datagramsPerPlayerSecond =
      served ? static_cast<double>(s.datagramsEnd - s.datagramsStart) / seconds / served : 0;
  m.intervalMs = s.intervalEnd;
  if (served > 0) {
    const double perPlayerSecond = 1.0 / seconds / served;
    const ServerStats &a = s.statsStart, &b = s.statsEnd;
    m.ackOnlySentPerPlayerSecond = static_cast<double>(b.ackOnlySent - a.ackOnlySent) * perPlayerSecond;
    m.receivedPerPlayerSecond =
        static_cast<double>(b.datagramsReceived - a.datagramsReceived) * perPlayerSecond;
    m.ackOnlyReceivedPerPlayerSecond =
        static_cast<double>(b.ackOnlyReceived - a.ackOnlyReceived) * perPlayerSecond;
  }
  m.lagMs = s.statsEnd.serviceLagMs;
  m.coreShare = s.statsEnd.coreShare;
  m.memberCostUs = s.statsEnd.memberCostUs;
  m.memberCostMeasured = s.statsEnd.memberCostMeasured;
}

// The service as a load run starts it: on a free port, room for every bot (late joiners included), the
// environment's interval and budget knobs, no per-address limits (every bot comes from the loopback
// address).
inline ServerConfig LoadServerConfig(int players, int latePlayers = 0) {
  ServerConfig config;
  config.port = 0;
  config.flushIntervalMs = static_cast<uint32_t>(EnvNumber("ARENA_BENCH_FLUSH_MS", config.flushIntervalMs));
  config.maxFlushIntervalMs =
      static_cast<uint32_t>(EnvNumber("ARENA_BENCH_MAX_FLUSH_MS", config.maxFlushIntervalMs));
  config.receiveBatchUs = static_cast<uint32_t>(EnvNumber("ARENA_BENCH_BATCH_US", config.receiveBatchUs));
  config.cycleBudget = EnvNumber("ARENA_BENCH_BUDGET", config.cycleBudget);
  config.memberCostUs = EnvNumber("ARENA_BENCH_MEMBER_COST_US", config.memberCostUs);
  config.maxServiceLagMs = static_cast<uint32_t>(EnvNumber("ARENA_BENCH_MAX_LAG_MS", config.maxServiceLagMs));
  config.acknowledgementsWaitForData = EnvNumber("ARENA_BENCH_ACKS_WAIT", 1) != 0;
  config.maxClients = static_cast<uint32_t>(players + latePlayers) + 16;
  // Every bot connects from the loopback address.
  config.maxConnectionsPerAddress = 0;
  config.maxPendingPerAddress = 0;
  // Thousands of bots connecting at once on a shared machine can be slow to get their first words in.
  config.clientTimeoutMs = 60000;
  config.handshakeTimeoutMs = 60000;
  config.log = [](LogLevel level, const std::string& line) {
    if (level != LogLevel::Info || Verbose()) std::fprintf(stderr, "server: %s\n", line.c_str());
  };
  return config;
}

// The service of a load run on a thread of its own, which samples itself (its CPU time, the datagrams
// it sent) when `window` opens and closes.
class ServiceThread {
 public:
  ServiceThread(int players, const Window& window, int latePlayers = 0)
      : server_(LoadServerConfig(players, latePlayers)), sampler_{window, {}} {}
  ~ServiceThread() { Stop(); }
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  bool Start() {
    std::string error;
    if (!server_.Start(&error)) {
      std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
      return false;
    }
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "roomnet-server");  // for profilers
      PinThread(true);
      while (!stop_.load(std::memory_order_relaxed)) {
        server_.Service(5);
        const bool began = sampler_.haveStart, ended = sampler_.haveEnd;
        sampler_.Check([&] { return server_.Stats().datagramsSent; },
                       [&] { return server_.Stats().flushIntervalMs; });
        if (!began && sampler_.haveStart) sampler_.samples.statsStart = server_.Stats();
        if (!ended && sampler_.haveEnd) sampler_.samples.statsEnd = server_.Stats();
      }
      const ServerStats st = server_.Stats();
      std::fprintf(
          stderr,
          "service: load %.0f%% of a core, getting %.0f%% of its core, lag %.1f ms, interval %u ms, a "
          "member at %.0f us/s (%s), %llu refused for capacity\n",
          st.serviceLoad * 100, st.coreShare * 100, st.serviceLagMs, st.flushIntervalMs, st.memberCostUs,
          st.memberCostMeasured ? "measured" : "estimated",
          static_cast<unsigned long long>(st.capacityRefusals));
      server_.Stop();
    });
    return true;
  }
  uint16_t Port() const { return server_.Port(); }
  // Ends the thread and the server; the samples are final from then on.
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  const Samples& samples() const { return sampler_.samples; }

 private:
  Server server_;
  Sampler sampler_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

inline Measured RunService(int players, int latePlayers, double seconds) {
  RaiseFileLimit(2 * static_cast<size_t>(players + latePlayers) + 256);
  Window window;
  Start start;
  CoreHog hog;
  ServiceThread service(players, window, latePlayers);
  if (!service.Start()) return {};
  Measured m = RunBots(players, latePlayers, false, service.Port(), window, start, seconds);
  service.Stop();
  Finish(m, service.samples(), seconds);
  return m;
}

inline Measured RunService(int players, double seconds) {
  return RunService(players, 0, seconds);
}

// A relay with nothing of the service: groups of ten by the number each connection sends first,
// every later message forwarded as it came to the other members of its group on a fixed tick.
inline Measured RunRelay(int players, uint32_t tickMs, double seconds) {
  RaiseFileLimit(2 * static_cast<size_t>(players) + 256);
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* host =
      enet_host_create(&address, std::min<size_t>(static_cast<size_t>(players) + 64, 4095), 2, 0, 0);
  if (!host) {
    std::fprintf(stderr, "cannot start the relay\n");
    return {};
  }
  const int buffer = 8 * 1024 * 1024;
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, buffer);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, buffer);
  ENetAddress bound{};
  enet_socket_get_address(host->socket, &bound);
  Window window;
  Start start;
  CoreHog hog;
  Sampler sampler{window, {}};
  std::atomic<bool> stopRelay{false};
  std::thread relayThread([&] {
    pthread_setname_np(pthread_self(), "plain-relay");
    PinThread(true);
    struct Member {
      ENetPeer* peer;
      size_t group;
      std::vector<std::pair<uint8_t, ENetPacket*>> pending;
    };
    std::vector<std::vector<Member*>> groups(static_cast<size_t>(players / ROOM_SIZE + 1));
    std::vector<std::unique_ptr<Member>> members;
    std::vector<Member*> waiting;      // members with something pending
    std::vector<ENetPacket*> created;  // packets made since the last tick
    uint64_t nextTick = static_cast<uint64_t>(NowUs() / 1000) + tickMs;
    auto tick = [&] {
      for (Member* m : waiting) {
        for (auto [channel, packet] : m->pending) enet_peer_send(m->peer, channel, packet);
        m->pending.clear();
      }
      waiting.clear();
      // A packet nobody took (its group left) is ours to free; the others ENet frees once sent.
      for (ENetPacket* packet : created) {
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
      }
      created.clear();
      enet_host_flush(host);
    };
    auto forward = [&](Member& from, const ENetEvent& event) {
      ENetPacket* packet = enet_packet_create(event.packet->data, event.packet->dataLength,
                                              event.channelID == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
      created.push_back(packet);
      for (Member* other : groups[from.group]) {
        if (other == &from) continue;
        if (other->pending.empty()) waiting.push_back(other);
        other->pending.emplace_back(event.channelID, packet);
      }
    };
    while (!stopRelay.load(std::memory_order_relaxed)) {
      const auto nowMs = static_cast<uint64_t>(NowUs() / 1000);
      ENetEvent event;
      const auto wait = nextTick > nowMs ? static_cast<uint32_t>(nextTick - nowMs) : 0;
      if (enet_host_service(host, &event, wait) > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
          KeepFullRate(event.peer);
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          if (auto* member = static_cast<Member*>(event.peer->data)) {
            forward(*member, event);
          } else {
            // The first message names the connection's group.
            uint32_t group = 0;
            if (event.packet->dataLength >= sizeof group)
              std::memcpy(&group, event.packet->data, sizeof group);
            if (group < groups.size()) {
              members.push_back(std::make_unique<Member>(Member{event.peer, group, {}}));
              event.peer->data = members.back().get();
              groups[group].push_back(members.back().get());
            }
          }
          enet_packet_destroy(event.packet);
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer->data) {
          auto* member = static_cast<Member*>(event.peer->data);
          std::erase(groups[member->group], member);
          std::erase(waiting, member);
          member->pending.clear();
          event.peer->data = nullptr;
        }
      }
      if (static_cast<uint64_t>(NowUs() / 1000) >= nextTick) {
        tick();
        nextTick += tickMs;
        const auto now = static_cast<uint64_t>(NowUs() / 1000);
        if (nextTick <= now) nextTick = now + tickMs;
      }
      sampler.Check([&] { return static_cast<uint64_t>(host->totalSentPackets); }, [&] { return tickMs; });
    }
    tick();
  });
  Measured m = RunBots(players, 0, true, bound.port, window, start, seconds);
  stopRelay.store(true);
  relayThread.join();
  enet_host_destroy(host);
  Finish(m, sampler.samples, seconds);
  return m;
}

}  // namespace roomload
