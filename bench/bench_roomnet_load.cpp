// Load run of the room service on loopback, beside a plain ENet relay measured in the same run.
//
// Rooms of 10 bot clients, each streaming a transform of about 40 bytes at 20 Hz and sending a 24-byte
// reliable call at 2 Hz to the others. Every bot is held back until all have joined, as a real load test
// does; then all stream for the measured window. Bots wait on their sockets and are serviced the moment
// something arrives, so the measurement itself adds well under a millisecond to a latency.
//
// Reported per player count: players per server core (players over the server thread's CPU share),
// relay latency p50/p99/max (stream, from the sender's send to the receiver's event), transforms lost,
// datagrams the server sent per player-second, the coalescing interval the server settled at, how far
// it ran behind its schedule, the joins it refused (ServerFull) and the bots that gave up after ten
// refusals in a row during the set-up (a server past what its members will cost refuses the rest). The same
// traffic then runs through a plain relay over the same ENet (no rooms, no validation, no protocol: each
// message is forwarded to the other nine of its group on a fixed tick equal to the service's settled
// interval); the ratio of players per core shows what the protocol and the rooms cost. A table of every
// player count run is printed at the end.
//
//   bench_roomnet_load                                       1,000 to 5,000 players, 10 s each
//   ARENA_BENCH_SECONDS=20 ARENA_BENCH_PLAYERS=4000 bench_roomnet_load
// Environment: ARENA_BENCH_PLAYERS (player counts to run, e.g. "200 4000"), ARENA_BENCH_SECONDS
// (measured window), ARENA_BENCH_FLUSH_MS / ARENA_BENCH_MAX_FLUSH_MS
// (the server's quiet and widest coalescing intervals), ARENA_BENCH_BATCH_US (its receive batch),
// ARENA_BENCH_BUDGET (its cycle budget), ARENA_BENCH_MEMBER_COST_US (what it takes a member to cost
// until measured), ARENA_BENCH_MAX_LAG_MS (its lag bound), ARENA_BENCH_ACKS_WAIT=0 (its acknowledgements
// leave on their own at once, as ENet sends them, instead of riding in its next datagram), ARENA_BENCH_HOG (a
// share of the server's core that a spinning thread takes, with ARENA_BENCH_SERVER_CPU),
// ARENA_BENCH_RELAY_TICK_MS (the relay's tick; default the service's settled interval), ARENA_BENCH_BOT_NICE
// (the bot threads' niceness, default 10), ARENA_BENCH_VERBOSE (progress), ARENA_BENCH_LATE_PLAYERS (that
// many more join the service while the others stream, each streaming once in: past capacity they are refused
// with ServerFull while those in keep their service), ARENA_BENCH_SERVER_CPU (the core the server's and the
// relay's thread are pinned to, the bots kept off it; default unpinned). The bots share the machine with the
// server at a lower priority, as clients elsewhere would not compete for its core. Numbers are only
// comparable on an otherwise idle machine.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "RoomLoad.h"

namespace {

using namespace roomload;

struct Row {
  int players;
  double load;  // the machine's load average (one minute) when the row began
  Measured service, relay;
};

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}
std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

void BM_RoomLoad(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const double seconds = std::max(1.0, EnvNumber("ARENA_BENCH_SECONDS", 10));
  const int late = static_cast<int>(EnvNumber("ARENA_BENCH_LATE_PLAYERS", 0));
  Row row{players, LoadAverage(), {}, {}};
  for (auto _ : state) {
    row.service = RunService(players, late, seconds);
    const auto tick = static_cast<uint32_t>(
        EnvNumber("ARENA_BENCH_RELAY_TICK_MS", std::max<uint32_t>(1, row.service.intervalMs)));
    row.relay = RunRelay(players, tick, seconds);
  }
  if (!row.service.ok || !row.relay.ok) {
    state.SkipWithError("bots could not be set up");
    return;
  }
  Rows().push_back(row);
  const Measured& s = row.service;
  state.counters["players_per_core"] = s.PlayersPerCore();
  state.counters["server_cpu_%"] = s.serverCpu * 100;
  state.counters["p50_ms"] = s.p50;
  state.counters["p99_ms"] = s.p99;
  state.counters["max_ms"] = s.maxMs;
  state.counters["lost_%"] = s.lostShare * 100;
  state.counters["dgrams/player_s"] = s.datagramsPerPlayerSecond;
  state.counters["ack_only_out/player_s"] = s.ackOnlySentPerPlayerSecond;
  state.counters["dgrams_in/player_s"] = s.receivedPerPlayerSecond;
  state.counters["ack_only_in/player_s"] = s.ackOnlyReceivedPerPlayerSecond;
  state.counters["dropped"] = s.dropped;
  state.counters["turned_away"] = s.turnedAway;
  state.counters["lag_ms"] = s.lagMs;
  if (s.latePlayers > 0) state.counters["late_in"] = s.lateIn;
  state.counters["relay_ratio"] =
      row.relay.PlayersPerCore() > 0 ? s.PlayersPerCore() / row.relay.PlayersPerCore() : 0;
}

void PrintTable() {
  if (Rows().empty()) return;
  std::printf(
      "\nrooms of 10, 40-byte transforms at 20 Hz and a 24-byte reliable call at 2 Hz per player\n"
      "service: the room service (coalescing interval and lag at the window's end, joins refused for\n"
      "         capacity, bots turned away)\n"
      "relay:   a plain ENet relay, no rooms or validation, ticking at the service's interval\n\n"
      "%7s %5s | %5s %5s %8s %5s %5s %5s %6s %6s %7s %6s %6s %5s %6s %5s %5s %5s %11s %5s %6s | %5s %8s %5s "
      "%6s %6s %7s %6s %6s | %5s\n",
      "players", "load", "in", "away", "per core", "cpu%", "ms", "lag", "p50", "p99", "max", "lost%",
      "dg/pl/s", "acks", "in/s", "acks", "share", "refus", "late in/of", "drop", "us/mem", "in", "per core",
      "cpu%", "p50", "p99", "max", "lost%", "dg/pl/s", "ratio");
  for (const Row& r : Rows()) {
    const Measured &s = r.service, &x = r.relay;
    char late[24] = "-";
    if (s.latePlayers > 0) std::snprintf(late, sizeof late, "%d/%d", s.lateIn, s.latePlayers);
    char cost[16];
    std::snprintf(cost, sizeof cost, "%.0f%s", s.memberCostUs, s.memberCostMeasured ? "" : "*");
    std::printf(
        "%7d %5.1f | %5d %5d %8.0f %5.0f %5u %5.1f %6.1f %6.1f %7.1f %6.2f %6.1f %5.1f %6.1f %5.1f %5.0f "
        "%5llu %11s %5d %6s | %5d "
        "%8.0f "
        "%5.0f %6.1f %6.1f %7.1f %6.2f %6.1f | %5.2f\n",
        r.players, r.load, s.players + s.lateIn, s.turnedAway, s.PlayersPerCore(), s.serverCpu * 100,
        s.intervalMs, s.lagMs, s.p50, s.p99, s.maxMs, s.lostShare * 100, s.datagramsPerPlayerSecond,
        s.ackOnlySentPerPlayerSecond, s.receivedPerPlayerSecond, s.ackOnlyReceivedPerPlayerSecond,
        s.coreShare * 100, static_cast<unsigned long long>(s.refusedJoins + s.lateRefused), late, s.dropped,
        cost, x.players, x.PlayersPerCore(), x.serverCpu * 100, x.p50, x.p99, x.maxMs, x.lostShare * 100,
        x.datagramsPerPlayerSecond, x.PlayersPerCore() > 0 ? s.PlayersPerCore() / x.PlayersPerCore() : 0.0);
  }
  std::printf(
      "(load: the machine's load average as the row began; in: players streaming (one ENet port holds\n"
      "at most 4,095 connections); away: bots of the set-up that gave up after ten refusals; ms: the\n"
      "coalescing interval; lag: how far the service ran behind its schedule (90th percentile, ms);\n"
      "p50/p99/max in ms; dg/pl/s: datagrams the server sent per player-second, acks: of them those with\n"
      "nothing but acknowledgements; in/s: datagrams it read per player-second, acks: of them those with\n"
      "nothing but acknowledgements; share: the share of its core the service got while it had work (%%);\n"
      "refus: joins refused with\n"
      "ServerFull, each asked again after half a second; late in/of: ARENA_BENCH_LATE_PLAYERS joining\n"
      "while the others stream, and how many of them got in; drop: bots that streamed and lost their\n"
      "room; us/mem: what the service took a member to cost, CPU microseconds a second (*: its estimate,\n"
      "nothing measured yet); ratio: the service's players per core over the relay's)\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (enet_initialize() != 0) {
    std::fprintf(stderr, "cannot initialise ENet\n");
    return 1;
  }
  // ARENA_BENCH_PLAYERS="200 600" runs just those player counts.
  std::vector<int64_t> counts = {1000, 2000, 3000, 4000, 5000};
  if (const char* list = std::getenv("ARENA_BENCH_PLAYERS")) {
    counts.clear();
    std::istringstream in(list);
    for (int64_t n; in >> n;) {
      if (n >= ROOM_SIZE) counts.push_back(n);
    }
  }
  auto* bench = benchmark::RegisterBenchmark("BM_RoomLoad", BM_RoomLoad);
  bench->ArgName("players")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
  for (int64_t n : counts) bench->Arg(n);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  enet_deinitialize();
  return 0;
}
