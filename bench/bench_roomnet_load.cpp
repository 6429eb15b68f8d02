// Load run of the room service on loopback: rooms of 10 bot clients, each streaming a transform of
// about 40 bytes at 20 Hz and sending a small reliable call at 2 Hz to the others. Reports delivered
// messages per second, the server thread's CPU (share of one core, split by phase), relay latency
// p50/p99 (stream and call, from the sender's send to the receiver's event), and transforms lost: not
// relayed by the server, dropped at the server's socket, or never delivered.
//
//   bench_roomnet_load                                        every configuration, 10 s each
//   ARENA_BENCH_SECONDS=20 bench_roomnet_load --benchmark_filter='RoomLoad/players:2000/flush_ms:10/'
// Arguments: players / the server's coalescing interval in ms (0: send after every service).
// Environment: ARENA_BENCH_SECONDS (measured window), ARENA_BENCH_FRAME_US (how often a bot services,
// default 2000), ARENA_BENCH_BATCH_US (the server's receive batch), ARENA_BENCH_VERBOSE (progress).
// The bots share the machine with the server; they run at a lower priority, as clients elsewhere would
// not compete for the server's core. Numbers are only comparable on an otherwise idle machine.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "roomnet/client/Client.h"
#include "roomnet/server/Server.h"

namespace {

using namespace roomnet;
using Clock = std::chrono::steady_clock;

constexpr int ROOM_SIZE = 10;
constexpr int64_t STREAM_PERIOD_US = 50000;  // 20 Hz
constexpr int64_t RPC_PERIOD_US = 500000;    // 2 Hz
constexpr int64_t BUCKET_US = 50;
constexpr size_t BUCKETS = 40000;  // up to 2 s

const Clock::time_point EPOCH = Clock::now();

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - EPOCH).count();
}

int64_t BotFrameUs() {
  static const int64_t us = [] {
    const char* s = std::getenv("ARENA_BENCH_FRAME_US");
    return s ? std::max<int64_t>(0, std::atoll(s)) : 2000;
  }();
  return us;
}

double Seconds() {
  const char* s = std::getenv("ARENA_BENCH_SECONDS");
  return s ? std::max(1.0, std::atof(s)) : 10.0;
}

struct Histogram {
  std::vector<uint64_t> buckets = std::vector<uint64_t>(BUCKETS + 1, 0);
  uint64_t count = 0;
  void Add(int64_t us) {
    ++count;
    ++buckets[std::min<size_t>(static_cast<size_t>(std::max<int64_t>(us, 0) / BUCKET_US), BUCKETS)];
  }
  void Merge(const Histogram& o) {
    for (size_t i = 0; i < buckets.size(); ++i) buckets[i] += o.buckets[i];
    count += o.count;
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
  uint64_t streamsSent = 0, streamsReceived = 0, rpcsSent = 0, rpcsReceived = 0;
  uint64_t loops = 0;
  int64_t loopUs = 0;  // time spent servicing, summed over the loops in the window
};

class Bot final : public ClientListener {
 public:
  Bot(Tally& tally, const std::string& name) : tally_(tally) {
    ClientSettings s;
    s.nickname = name;
    s.userId = name;
    s.sendRate = 40;  // the bot itself keeps the 20 Hz cadence
    s.connectTimeoutMs = 60000;
    s.timeoutMs = 60000;
    client = std::make_unique<Client>(s);
    client->AddListener(this);
  }
  void OnStream(int32_t, const Array& data) override {
    if (data.size() < 3 || !tally_.window->Contains(data[2].AsInt())) return;
    ++tally_.streamsReceived;
    tally_.streamLatency.Add(NowUs() - data[2].AsInt());
  }
  void OnRemoteCall(const RemoteCall& call) override {
    if (call.args.empty() || !tally_.window->Contains(call.args[0].AsInt())) return;
    ++tally_.rpcsReceived;
    tally_.rpcLatency.Add(NowUs() - call.args[0].AsInt());
  }
  void Loop(int64_t start, int64_t spent) {
    if (!tally_.window->Contains(start)) return;
    ++tally_.loops;
    tally_.loopUs += spent;
  }
  void Sent(int64_t at, bool rpc) {
    if (!tally_.window->Contains(at)) return;
    ++(rpc ? tally_.rpcsSent : tally_.streamsSent);
  }

  std::unique_ptr<Client> client;
  int32_t viewId = 0;
  int64_t nextStreamUs = 0, nextRpcUs = 0;

 private:
  Tally& tally_;
};

struct UdpCounters {
  uint64_t receiveBufferErrors = 0, sendBufferErrors = 0;
};

// The kernel's count of datagrams dropped for full socket buffers (system-wide, so read it around the run).
UdpCounters ReadUdpCounters() {
  std::ifstream snmp("/proc/net/snmp");
  std::string header, values, line;
  while (std::getline(snmp, line)) {
    if (line.rfind("Udp:", 0) == 0) {
      if (header.empty()) {
        header = line;
      } else {
        values = line;
        break;
      }
    }
  }
  UdpCounters out;
  std::istringstream h(header), v(values);
  std::string name, value;
  while (h >> name && v >> value) {
    if (name == "RcvbufErrors") out.receiveBufferErrors = std::stoull(value);
    if (name == "SndbufErrors") out.sendBufferErrors = std::stoull(value);
  }
  return out;
}

void RaiseFileLimit(size_t needed) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < needed) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, needed);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Runs the bots of some rooms on one thread: connect, create or join, stream and call until stopped.
void BotThread(std::vector<std::unique_ptr<Bot>>& bots, uint16_t port, std::atomic<int>& ready,
               std::atomic<bool>& stop) {
  // The bots stand for clients on other machines: they must not take the server's core from it.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  auto serviceAll = [&] {
    for (auto& b : bots) b->client->Service();
  };
  for (auto& b : bots) b->client->ConnectToMaster("127.0.0.1", port);
  auto until = [&](auto done) {
    while (!stop.load() && !done()) {
      serviceAll();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  };
  until([&] {
    return std::all_of(bots.begin(), bots.end(),
                       [](auto& b) { return b->client->State() == ClientState::ConnectedToMaster; });
  });
  for (size_t i = 0; i < bots.size(); i += ROOM_SIZE) {
    RoomOptions options;
    options.maxPlayers = ROOM_SIZE;
    bots[i]->client->CreateRoom("load-" + bots[i]->client->UserId(), options);
  }
  until([&] {
    for (size_t i = 0; i < bots.size(); i += ROOM_SIZE) {
      if (!bots[i]->client->InRoom()) return false;
    }
    return true;
  });
  for (size_t i = 0; i < bots.size(); ++i) {
    if (i % ROOM_SIZE == 0) continue;
    const JoinedRoom* room = bots[i - i % ROOM_SIZE]->client->CurrentRoom();
    if (room) bots[i]->client->JoinRoom(room->name);
  }
  until([&] { return std::all_of(bots.begin(), bots.end(), [](auto& b) { return b->client->InRoom(); }); });
  const int64_t start = NowUs();
  for (size_t i = 0; i < bots.size(); ++i) {
    bots[i]->viewId = bots[i]->client->Instantiate("Bot", {}, {}).value_or(0);
    // Spread the senders over the period, as real clients are.
    bots[i]->nextStreamUs = start + static_cast<int64_t>(i * 7919 % STREAM_PERIOD_US);
    bots[i]->nextRpcUs = start + static_cast<int64_t>(i * 104729 % RPC_PERIOD_US);
  }
  ready.fetch_add(static_cast<int>(bots.size()));
  while (!stop.load(std::memory_order_relaxed)) {
    const int64_t loopStart = NowUs();
    for (auto& b : bots) {
      // What a bot sends leaves in its own Service right after, as a game's frame would do.
      const int64_t now = NowUs();
      if (now >= b->nextStreamUs) {
        const float t = static_cast<float>(now % 1000) * 0.001f;
        b->client->SendStream(b->viewId, {Value(Vec3{t, 1.5f, -t}), Value(Vec3{0, t * 90, 0}),
                                          Value(static_cast<int32_t>(now))});
        b->nextStreamUs += STREAM_PERIOD_US;
        b->Sent(now, false);
      }
      if (now >= b->nextRpcUs) {
        b->client->SendRpc(b->viewId, "RpcTick", RpcTarget::Others, {Value(static_cast<int32_t>(now))});
        b->nextRpcUs += RPC_PERIOD_US;
        b->Sent(now, true);
      }
      b->client->Service();
    }
    const int64_t now = loopStart;
    // Bots service like a client running at a high frame rate.
    const int64_t frameUs = BotFrameUs();
    const int64_t spent = NowUs() - now;
    if (!bots.empty()) bots.front()->Loop(now, spent);
    if (spent < frameUs) std::this_thread::sleep_for(std::chrono::microseconds(frameUs - spent));
  }
}

struct Result {
  double deliveredPerSecond = 0, serverCpu = 0, p50 = 0, p99 = 0, rpcP50 = 0, rpcP99 = 0;
  double lostShare = 0;
  uint64_t sent = 0, expected = 0, received = 0;
  uint64_t serverStreamsIn = 0, serverStreamsOut = 0, serverSendFailures = 0;
  uint64_t kernelDrops = 0;        // all sockets of the machine, the bots' included
  uint64_t serverSocketDrops = 0;  // the server's socket alone
  bool ready = false;
};

// Statistics and CPU time of the server, taken on its own thread when the window opens and closes.
struct ServerSide {
  ServerStats start, end;
  double cpuStart = 0, cpuEnd = 0;
};

// Datagrams the kernel dropped at one socket (the server's) for a full receive buffer.
uint64_t SocketDrops(uint16_t port) {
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

double OwnThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

Result Run(int players, uint32_t flushMs, double seconds) {
  RaiseFileLimit(static_cast<size_t>(players) + 256);
  ServerConfig config;
  config.port = 0;
  config.flushIntervalMs = flushMs;
  if (const char* batch = std::getenv("ARENA_BENCH_BATCH_US"))
    config.receiveBatchUs = static_cast<uint32_t>(std::atoi(batch));
  config.maxClients = static_cast<uint32_t>(players) + 16;
  // Every bot connects from the loopback address.
  config.maxConnectionsPerAddress = 0;
  config.maxPendingPerAddress = 0;
  config.profile = true;
  // Thousands of bots connecting at once on a shared machine can be slow to get their first words in.
  config.clientTimeoutMs = 60000;
  config.handshakeTimeoutMs = 60000;
  config.log = [](LogLevel level, const std::string& line) {
    if (level != LogLevel::Info) std::fprintf(stderr, "server: %s\n", line.c_str());
  };
  Server server(config);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
    return {};
  }
  Window window;
  ServerSide side;
  std::atomic<bool> stopServer{false};
  std::thread serverThread([&] {
    pthread_setname_np(pthread_self(), "roomnet-server");  // for profilers
    bool haveStart = false, haveEnd = false;
    int64_t nextReport = NowUs() + 5000000;
    while (!stopServer.load(std::memory_order_relaxed)) {
      server.Service(5);
      const int64_t now = NowUs();
      if (std::getenv("ARENA_BENCH_VERBOSE") && now >= nextReport) {
        nextReport = now + 5000000;
        const ServerStats st = server.Stats();
        std::fprintf(stderr, "server: %llu connections, %llu clients, %llu rooms, %llu in rooms\n",
                     (unsigned long long)st.connections, (unsigned long long)st.clients,
                     (unsigned long long)st.rooms, (unsigned long long)st.playersInRooms);
      }
      if (!haveStart && now >= window.startUs.load()) {
        side.start = server.Stats();
        side.cpuStart = OwnThreadCpuSeconds();
        haveStart = true;
      }
      if (!haveEnd && now >= window.endUs.load()) {
        side.end = server.Stats();
        side.cpuEnd = OwnThreadCpuSeconds();
        haveEnd = true;
      }
    }
    server.Stop();
  });

  const int rooms = players / ROOM_SIZE;
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 2, 1, 12);
  std::atomic<bool> stopBots{false};
  std::atomic<int> ready{0};
  std::vector<Tally> tallies(threads);
  std::vector<std::vector<std::unique_ptr<Bot>>> groups(threads);
  for (int r = 0; r < rooms; ++r) {
    Tally& tally = tallies[r % threads];
    tally.window = &window;
    for (int m = 0; m < ROOM_SIZE; ++m) {
      groups[r % threads].push_back(
          std::make_unique<Bot>(tally, "bot-" + std::to_string(r) + "-" + std::to_string(m)));
    }
  }
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] { BotThread(groups[t], server.Port(), ready, stopBots); });
  }
  Result result;
  const auto setupDeadline = Clock::now() + std::chrono::seconds(90);
  while (ready.load() < rooms * ROOM_SIZE && Clock::now() < setupDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.ready = ready.load() == rooms * ROOM_SIZE;
  std::fprintf(
      stderr, "%d bots in their rooms after %.1f s\n", ready.load(),
      std::chrono::duration<double>(Clock::now() - (setupDeadline - std::chrono::seconds(90))).count());
  UdpCounters udpBefore, udpAfter;
  if (result.ready) {
    const int64_t start = NowUs() + 2000000;  // after a warm-up
    const int64_t end = start + static_cast<int64_t>(seconds * 1e6);
    window.startUs.store(start);
    window.endUs.store(end);
    std::this_thread::sleep_for(std::chrono::microseconds(start - NowUs()));
    udpBefore = ReadUdpCounters();
    const uint64_t socketBefore = SocketDrops(server.Port());
    std::this_thread::sleep_for(std::chrono::microseconds(end - NowUs()));
    udpAfter = ReadUdpCounters();
    result.serverSocketDrops = SocketDrops(server.Port()) - socketBefore;
    // What was sent inside the window still arrives and counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  } else {
    std::fprintf(stderr, "only %d of %d bots got into their rooms\n", ready.load(), rooms * ROOM_SIZE);
  }
  stopBots.store(true);
  for (auto& w : workers) w.join();
  groups.clear();
  stopServer.store(true);
  serverThread.join();
  if (!result.ready) return result;

  Histogram streams, calls;
  uint64_t sent = 0, received = 0, rpcsReceived = 0, loops = 0;
  int64_t loopUs = 0;
  for (Tally& t : tallies) {
    loops += t.loops;
    loopUs += t.loopUs;
    streams.Merge(t.streamLatency);
    calls.Merge(t.rpcLatency);
    sent += t.streamsSent;
    received += t.streamsReceived;
    rpcsReceived += t.rpcsReceived;
  }
  const double wall = seconds;
  std::fprintf(stderr, "bots: %d threads, a pass over a thread's bots takes %.2f ms on average\n", threads,
               loops ? static_cast<double>(loopUs) / static_cast<double>(loops) / 1000.0 : 0.0);
  result.sent = sent;
  result.expected = sent * (ROOM_SIZE - 1);
  result.received = received;
  result.lostShare =
      result.expected ? 1.0 - static_cast<double>(received) / static_cast<double>(result.expected) : 0;
  result.deliveredPerSecond = static_cast<double>(received + rpcsReceived) / wall;
  result.serverCpu = (side.cpuEnd - side.cpuStart) / wall;
  result.p50 = streams.PercentileMs(0.50);
  result.p99 = streams.PercentileMs(0.99);
  result.rpcP50 = calls.PercentileMs(0.50);
  result.rpcP99 = calls.PercentileMs(0.99);
  result.serverStreamsIn = side.end.streamsReceived - side.start.streamsReceived;
  result.serverStreamsOut = side.end.streamsRelayed - side.start.streamsRelayed;
  result.serverSendFailures = side.end.sendFailures - side.start.sendFailures;
  auto share = [&](uint64_t ServerStats::*field) {
    return static_cast<double>(side.end.*field - side.start.*field) / (wall * 1e4);
  };
  std::fprintf(stderr,
               "server: %.0f datagrams/s out in %.0f calls/s, %.0f network cycles/s, %.0f flushes/s; cpu %% "
               "of a core: "
               "receive %.1f, handle %.1f, flush %.1f, timers %.1f\n",
               static_cast<double>(side.end.datagramsSent - side.start.datagramsSent) / wall,
               static_cast<double>(side.end.sendCalls - side.start.sendCalls) / wall,
               static_cast<double>(side.end.networkCycles - side.start.networkCycles) / wall,
               static_cast<double>(side.end.flushes - side.start.flushes) / wall,
               share(&ServerStats::cpuReceiveUs), share(&ServerStats::cpuHandleUs),
               share(&ServerStats::cpuFlushUs), share(&ServerStats::cpuTickUs));
  result.kernelDrops = (udpAfter.receiveBufferErrors - udpBefore.receiveBufferErrors) +
                       (udpAfter.sendBufferErrors - udpBefore.sendBufferErrors);
  return result;
}

void BM_RoomLoad(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const auto flushMs = static_cast<uint32_t>(state.range(1));
  Result r;
  for (auto _ : state) r = Run(players, flushMs, Seconds());
  if (!r.ready) {
    state.SkipWithError("bots could not all join");
    return;
  }
  state.counters["players"] = players;
  state.counters["delivered/s"] = r.deliveredPerSecond;
  state.counters["server_cpu_%"] = r.serverCpu * 100;
  state.counters["p50_ms"] = r.p50;
  state.counters["p99_ms"] = r.p99;
  state.counters["rpc_p99_ms"] = r.rpcP99;
  state.counters["lost_%"] = r.lostShare * 100;
  state.counters["server_relayed_%"] = r.serverStreamsIn
                                           ? 100.0 * static_cast<double>(r.serverStreamsOut) /
                                                 static_cast<double>(r.serverStreamsIn * (ROOM_SIZE - 1))
                                           : 0;
  state.counters["send_failures"] = static_cast<double>(r.serverSendFailures);
  state.counters["kernel_drops"] = static_cast<double>(r.kernelDrops);
  state.counters["server_socket_drops"] = static_cast<double>(r.serverSocketDrops);
  std::fprintf(
      stderr,
      "players %d flush %u ms: %.0f delivered/s, server cpu %.0f%%, stream p50 %.1f ms p99 %.1f ms, "
      "call p50 %.1f ms p99 %.1f ms, lost %.3f%% (%llu of %llu), server relayed %llu of %llu in, "
      "send failures %llu, kernel drops %llu (server socket %llu)\n",
      players, flushMs, r.deliveredPerSecond, r.serverCpu * 100, r.p50, r.p99, r.rpcP50, r.rpcP99,
      r.lostShare * 100, static_cast<unsigned long long>(r.expected - std::min(r.expected, r.received)),
      static_cast<unsigned long long>(r.expected), static_cast<unsigned long long>(r.serverStreamsOut),
      static_cast<unsigned long long>(r.serverStreamsIn),
      static_cast<unsigned long long>(r.serverSendFailures), static_cast<unsigned long long>(r.kernelDrops),
      static_cast<unsigned long long>(r.serverSocketDrops));
}

BENCHMARK(BM_RoomLoad)
    ->ArgNames({"players", "flush_ms"})
    ->Args({200, 10})
    ->Args({1000, 10})
    ->Args({2000, 0})
    ->Args({2000, 10})
    ->Args({2000, 12})
    ->Args({2000, 15})
    ->Args({2000, 20})
    ->Args({2500, 20})
    ->Args({3000, 20})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
