// Players per server core with real matches: complete bot-driven game clients (each its own World, as
// arena-load runs them) in rooms of 10, one master client per room running the rule, every client
// stepping at the game's 50 frames a second and streaming its character at the game's 20 Hz, against
// the room service in this process. Then, in the same run, the service's own load benchmark (the bots
// of bench_roomnet_load: 40-byte transforms at 20 Hz, a call at 2 Hz) with as many players, and the
// game's figures as ratios to it.
//
// Reported per player count: players in their matches, the server thread's CPU share and players per
// core, relay latency p50/p99/max of the characters' streams (from the owner writing its stream to
// another member reading it, which a client does in its next frame, so up to one 20 ms frame of each
// figure is the receiver's frame and not the relay), the round trip p99 the clients' connections
// measured, bytes per player-second each way, the clients' frames that came late (a row where more
// than a tenth did is marked: its clients sent less than players would) and the clients that left their
// match during the window; beside them the service benchmark's players per core and p99, and the
// ratios. The latency is measured with a 4-byte send time appended to each character's own
// stream, so no message is added to the game's.
//
//   bench_match_load                                          200 players, a 20 s window
//   ARENA_BENCH_PLAYERS="100 300" ARENA_BENCH_SECONDS=30 bench_match_load
// Environment: ARENA_BENCH_PLAYERS (player counts, multiples of 10), ARENA_BENCH_SECONDS (measured
// window), ARENA_BENCH_THREADS (threads stepping the game clients; default one per spare core, at most
// 8), ARENA_BENCH_MAP / ARENA_BENCH_RULE (default Arena01 and DeathMatch), ARENA_BENCH_BOT_NICE (the
// client threads' niceness, default 10), and the service knobs of bench_roomnet_load.
// The clients share the machine with the server, so the figures mean something only when it has
// cores to spare: late client frames say when it had not.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoadClients.h"
#include "RoomLoad.h"
#include "common/ServerProcessStat.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/NetworkView.h"
#include "game/GameRuntime.h"
#include "game/match/GameNetworkManager.h"
#include "game/network/BaseNetworkGameCharacter.h"

namespace {

using roomload::EnvNumber;
using roomload::Histogram;
using roomload::NowUs;
using Phase = LoadClients::Phase;

constexpr int ROOM_SIZE = roomload::ROOM_SIZE;
constexpr double SETUP_LIMIT = 180;    // wall seconds for every client to reach its match
constexpr double WARM_UP = 3;          // wall seconds of full play before the window opens
constexpr double MATCH_SECONDS = 600;  // longer than any window: the matches run through it
constexpr uint64_t PROBE_EVERY_FRAMES = 25;
constexpr double LATE_ENOUGH = 0.1;  // of the clients' frames late: the row is not at the game's pace
// // round trips are sampled once a second per client

std::string EnvText(const char* name, const char* fallback) {
  const char* s = std::getenv(name);
  return s && *s ? s : fallback;
}

// What one client thread measured; read after the thread has ended.
struct ThreadTally {
  const roomload::Window* window = nullptr;
  Histogram streamLatency, roundTrip;
  uint64_t frames = 0, lateFrames = 0;  // in the window
  void Received(int32_t sentUs) {
    if (!window->Contains(sentUs)) return;
    streamLatency.Add(NowUs() - sentUs);
  }
};

// Rides on a character's stream: the owner appends its send time, every other member reads it back.
class LatencyProbe final : public engine::Component, public engine::NetworkObserved {
 public:
  ThreadTally* tally = nullptr;
  void OnWriteStream(engine::NetArray& out) override { out.emplace_back(static_cast<int32_t>(NowUs())); }
  void OnReadStream(const engine::NetArray& in) override {
    if (tally && !in.empty()) tally->Received(in[0].AsInt());
  }
};

// Every character this client holds, its own and the copies of the others', carries a probe as its
// last streamed component, so the sections line up on every member.
void AttachProbes(engine::World& world, ThreadTally& tally) {
  for (auto* character : world.FindObjectsOfType<game::BaseNetworkGameCharacter>()) {
    if (character->gameObject().GetComponent<LatencyProbe>()) continue;
    character->gameObject().AddComponent<LatencyProbe>()->tally = &tally;
  }
}

struct GameMeasured {
  bool ok = false;
  int players = 0, rooms = 0, lostInWindow = 0, threads = 0;
  double serverCpu = 0;
  double p50 = 0, p99 = 0, maxMs = 0, rttP99 = 0;
  double upPerPlayer = 0, downPerPlayer = 0;
  double lateShare = 0;
  double setUpSeconds = 0;
  double PlayersPerCore() const { return serverCpu > 0 ? players / serverCpu : 0; }
};

GameMeasured RunGameClients(int players, double seconds) {
  GameMeasured m;
  roomload::RaiseFileLimit(2 * static_cast<size_t>(players) + 256);
  roomload::Window window;
  roomload::ServiceThread service(players, window);
  if (!service.Start()) return m;
  const uint16_t port = service.Port();
  const std::string map = EnvText("ARENA_BENCH_MAP", "Arena01"),
                    rule = EnvText("ARENA_BENCH_RULE", "DeathMatch");

  const int rooms = players / ROOM_SIZE;
  const int spare = static_cast<int>(std::thread::hardware_concurrency()) - 2;
  const int threads =
      std::clamp(static_cast<int>(EnvNumber("ARENA_BENCH_THREADS", std::min(spare, 8))), 1, rooms);
  std::vector<ThreadTally> tallies(static_cast<size_t>(threads));
  for (ThreadTally& t : tallies) t.window = &window;
  std::vector<uint64_t> frameOf(static_cast<size_t>(threads), 0);

  LoadClients::Settings settings;
  settings.clients = rooms * ROOM_SIZE;
  settings.rooms = rooms;
  settings.threads = threads;
  settings.session = [&](const LoadClients::Client& c) {
    NetworkBotSession::Settings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.room = "bench-" + std::to_string(c.room + 1);
    s.map = map;
    s.rule = rule;
    s.bots = 0;
    s.matchSeconds = MATCH_SECONDS;
    s.nickname = "bench-" + std::to_string(c.index + 1);
    s.capacity = ROOM_SIZE;
    return s;
  };
  // The clients stand for players on other machines: they must not take the server's core from it.
  settings.onThreadStart = [](int) {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                static_cast<int>(EnvNumber("ARENA_BENCH_BOT_NICE", 10)));
  };
  settings.afterFrame = [&](LoadClients::Client& c, int thread) {
    if (c.session.phase() != Phase::Playing) return;
    // Characters that arrived get their probe within half a second.
    if ((c.index + frameOf[static_cast<size_t>(thread)]++) % PROBE_EVERY_FRAMES == 0)
      AttachProbes(*c.world, tallies[static_cast<size_t>(thread)]);
  };
  LoadClients fleet(settings);
  std::string error;
  bool badInput = false;
  if (!fleet.SetUp(error, badInput)) {
    std::fprintf(stderr, "match load: %s\n", error.c_str());
    return m;
  }
  fleet.Start();
  const int64_t setUpStart = NowUs();
  int64_t nextProgress = setUpStart + 10000000;
  while (fleet.Count(Phase::Playing) + fleet.Count(Phase::Failed) < settings.clients &&
         fleet.MasterFailure().empty() && NowUs() - setUpStart < static_cast<int64_t>(SETUP_LIMIT * 1e6)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (NowUs() >= nextProgress) {
      std::fprintf(stderr, "match load: %d of %d clients in their matches after %.0f s\n",
                   fleet.Count(Phase::Playing), settings.clients,
                   static_cast<double>(NowUs() - setUpStart) / 1e6);
      nextProgress += 10000000;
    }
  }
  m.setUpSeconds = static_cast<double>(NowUs() - setUpStart) / 1e6;
  std::fprintf(stderr,
               "match load: %d of %d clients in their matches after %.1f s on %d threads, %d failed\n",
               fleet.Count(Phase::Playing), settings.clients, m.setUpSeconds, fleet.Threads(),
               fleet.Count(Phase::Failed));
  const int64_t windowStart = NowUs() + static_cast<int64_t>(WARM_UP * 1e6);
  const int64_t windowEnd = windowStart + static_cast<int64_t>(seconds * 1e6);
  window.startUs.store(windowStart);
  window.endUs.store(windowEnd);
  std::this_thread::sleep_for(std::chrono::microseconds(windowStart - NowUs()));
  const engine::NetworkTraffic before = fleet.Traffic();
  const long framesBefore = fleet.Frames(), lateBefore = fleet.LateFrames();
  const size_t tripsBefore = fleet.RoundTrips().size();
  const int failedBefore = fleet.Count(Phase::Failed);
  m.players = fleet.Count(Phase::Playing);
  std::this_thread::sleep_for(std::chrono::microseconds(windowEnd - NowUs()));
  const engine::NetworkTraffic after = fleet.Traffic();
  const long frames = fleet.Frames() - framesBefore, late = fleet.LateFrames() - lateBefore;
  std::vector<double> trips = fleet.RoundTrips();
  const int playingAtEnd = fleet.Count(Phase::Playing);
  m.lostInWindow = fleet.Count(Phase::Failed) - failedBefore + (m.players - playingAtEnd);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // what was sent in the window arrives
  fleet.Stop();
  service.Stop();

  Histogram streams, roundTrips;
  for (const ThreadTally& t : tallies) streams.Merge(t.streamLatency);
  for (size_t i = std::min(tripsBefore, trips.size()); i < trips.size(); ++i)
    roundTrips.Add(static_cast<int64_t>(trips[i] * 1000));
  const roomload::Samples& s = service.samples();
  m.ok = m.players > 0 && playingAtEnd > 0;
  m.rooms = rooms;
  m.threads = fleet.Threads();
  m.serverCpu = (s.cpuEnd - s.cpuStart) / seconds;
  m.p50 = streams.PercentileMs(0.50);
  m.p99 = streams.PercentileMs(0.99);
  m.maxMs = static_cast<double>(streams.maxUs) / 1000.0;
  m.rttP99 = roundTrips.PercentileMs(0.99);
  m.upPerPlayer =
      m.players ? static_cast<double>(after.bytesSent - before.bytesSent) / seconds / m.players : 0;
  m.downPerPlayer =
      m.players ? static_cast<double>(after.bytesReceived - before.bytesReceived) / seconds / m.players : 0;
  m.lateShare = frames ? static_cast<double>(late) / static_cast<double>(frames) : 0;
  return m;
}

struct Row {
  int players;
  GameMeasured game;
  roomload::Measured service;
};
std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

void BM_MatchLoad(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const double seconds = std::max(1.0, EnvNumber("ARENA_BENCH_SECONDS", 20));
  Row row{players, {}, {}};
  for (auto _ : state) {
    row.game = RunGameClients(players, seconds);
    row.service = roomload::RunService(players, seconds);
  }
  if (!row.game.ok || !row.service.ok) {
    state.SkipWithError("the clients could not be set up");
    return;
  }
  Rows().push_back(row);
  const GameMeasured& g = row.game;
  state.counters["players_per_core"] = g.PlayersPerCore();
  state.counters["server_cpu_%"] = g.serverCpu * 100;
  state.counters["p99_ms"] = g.p99;
  state.counters["late_frames_%"] = g.lateShare * 100;
  state.counters["ratio_per_core"] =
      row.service.PlayersPerCore() > 0 ? g.PlayersPerCore() / row.service.PlayersPerCore() : 0;
}

void PrintTable(const std::string& loadBefore) {
  if (Rows().empty()) return;
  std::printf(
      "\nmatches: game clients in rooms of 10 playing %s on %s, 50 frames and 20 streams a second each\n"
      "service: the room service's own load run, 40-byte transforms at 20 Hz and a call at 2 Hz\n\n"
      "%7s %5s %5s %4s | %8s %5s %6s %6s %7s %6s %7s %8s %6s | %8s %6s | %6s %6s\n",
      EnvText("ARENA_BENCH_RULE", "DeathMatch").c_str(), EnvText("ARENA_BENCH_MAP", "Arena01").c_str(),
      "players", "rooms", "left", "thr", "per core", "cpu%", "p50", "p99", "max", "rtt99", "up B/s",
      "down B/s", "late%", "per core", "p99", "core x", "p99 x");
  for (const Row& r : Rows()) {
    const GameMeasured& g = r.game;
    const roomload::Measured& s = r.service;
    std::printf(
        "%7d %5d %5d %4d | %8.0f %5.0f %6.1f %6.1f %7.1f %6.1f %7.0f %8.0f %6.1f | %8.0f %6.1f | %6.2f "
        "%6.2f%s\n",
        g.players, g.rooms, g.lostInWindow, g.threads, g.PlayersPerCore(), g.serverCpu * 100, g.p50, g.p99,
        g.maxMs, g.rttP99, g.upPerPlayer, g.downPerPlayer, g.lateShare * 100, s.PlayersPerCore(), s.p99,
        s.PlayersPerCore() > 0 ? g.PlayersPerCore() / s.PlayersPerCore() : 0.0,
        s.p99 > 0 ? g.p99 / s.p99 : 0.0, g.lateShare > LATE_ENOUGH ? "  (behind)" : "");
  }
  std::printf(
      "(left: clients out of their match by the window's end; thr: client threads; p50/p99/max: stream relay "
      "latency in ms, up to a 20 ms frame of it the "
      "receiver's; rtt99: round trip p99 in ms; late%%: client frames behind the game's pace; core x, p99 x: "
      "the matches' players per core and p99 over "
      "the service run's)\n(behind: more than a tenth of the clients' frames came late, so they sent and "
      "read less than players would, and the server's share per player reads low)\n"
      "(load average before %s, after %s)\n",
      loadBefore.c_str(), ServerProcessStat::MachineLoadText().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  if (enet_initialize() != 0) {
    std::fprintf(stderr, "cannot initialise ENet\n");
    return 1;
  }
  std::vector<int64_t> counts = {200};
  if (const char* list = std::getenv("ARENA_BENCH_PLAYERS")) {
    counts.clear();
    std::istringstream in(list);
    for (int64_t n; in >> n;)
      if (n >= ROOM_SIZE) counts.push_back(n - n % ROOM_SIZE);
  }
  auto* bench = benchmark::RegisterBenchmark("BM_MatchLoad", BM_MatchLoad);
  bench->ArgName("players")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
  for (int64_t n : counts) bench->Arg(n);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string loadBefore = ServerProcessStat::MachineLoadText();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable(loadBefore);
  enet_deinitialize();
  return 0;
}
