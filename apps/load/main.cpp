// arena-load: many bot-driven game clients in one process against a running arena-server, playing real
// matches (in each room one master client runs the rules, the others join it), at the game's own pace.
// It reports what the server carried: relay throughput, round-trip percentiles, bandwidth per player,
// the server's CPU per player when it runs on this machine, and whether every match finished.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppOptions.h"
#include "NetworkBotSession.h"
#include "ServerProcessStat.h"
#include "common/ConsoleLog.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/GameRuntime.h"
#include "game/OfflineMatch.h"

namespace {

using Clock = std::chrono::steady_clock;
using Phase = NetworkBotSession::Phase;

constexpr double FRAME = 0.02;         // every client steps at the game's own rate
constexpr double PROGRESS_EVERY = 10;  // wall seconds between progress lines
constexpr double SAMPLE_EVERY = 1;     // wall seconds between round-trip samples
constexpr double START_GRACE = 60;     // for every client to reach its match
constexpr double END_GRACE = 20;       // past the match time for every match to end
constexpr int BAD_INPUT_EXIT = 2;

struct LoadOptions {
  std::string server;
  std::string host;
  int port = 0;
  int clients = 4;
  int rooms = 1;
  double seconds = 60;
  std::string map = "Arena01", rule = "DeathMatch";
  int bots = 0;
  int serverPid = 0;
  bool json = false;
};

struct LoadClient {
  std::unique_ptr<engine::World> world;
  NetworkBotSession session;
  int room = 0;
  bool master = false;
  bool begun = false;
};

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i =
      std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[i];
}

struct Totals {
  uint64_t bytesSent = 0, bytesReceived = 0, messagesReceived = 0, packetsSent = 0, packetsReceived = 0;
};

Totals Sum(std::vector<LoadClient>& clients) {
  Totals t;
  for (auto& c : clients) {
    const engine::NetworkTraffic traffic = engine::NetworkService::Get(*c.world).Traffic();
    t.bytesSent += traffic.bytesSent;
    t.bytesReceived += traffic.bytesReceived;
    t.messagesReceived += traffic.messagesReceived;
    t.packetsSent += traffic.packetsSent;
    t.packetsReceived += traffic.packetsReceived;
  }
  return t;
}

int Count(const std::vector<LoadClient>& clients, Phase phase) {
  return static_cast<int>(std::count_if(clients.begin(), clients.end(), [&](const LoadClient& c) {
    return c.begun && c.session.phase() == phase;
  }));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"arena-load: many bot-driven game clients playing real matches against an arena-server"};
  app.set_version_flag("--version", std::string("arena-load ") + ARENA_VERSION);
  LoadOptions opt;
  app.add_option("--server", opt.server, "The arena-server's master at HOST:PORT")
      ->required()
      ->check([](const std::string& text) {
        std::string host;
        int port = 0;
        return ParseConnectAddress(text, host, port);
      });
  app.add_option("--clients", opt.clients, "Game clients, all in this process")->check(CLI::Range(1, 4000));
  app.add_option("--rooms", opt.rooms, "Rooms the clients fill evenly, one master client each")
      ->check(CLI::Range(1, 4000));
  app.add_option("--seconds", opt.seconds, "Length of every match, in seconds")
      ->check(CLI::Range(1.0, 86400.0));
  app.add_option("--map", opt.map, "The matches' map (a scene name or a map's name)");
  app.add_option("--rule", opt.rule, "The matches' rule (a rule asset's name)");
  app.add_option("--bots", opt.bots, "Bots in every room beside its clients")
      ->check(CLI::Range(0, game::MAX_OFFLINE_BOTS));
  app.add_option("--server-pid", opt.serverPid,
                 "The server's process id, for its CPU time (default: found by its port when it runs here)");
  app.add_flag("--json", opt.json,
               "Write the report as JSON on standard output (progress stays on standard error)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "arena-load: %s\nRun with --help for the options.\n", e.what());
    return BAD_INPUT_EXIT;
  }
  if (opt.rooms > opt.clients) {
    std::fprintf(stderr, "arena-load: %d rooms need at least %d clients (one master client each), not %d\n",
                 opt.rooms, opt.rooms, opt.clients);
    return BAD_INPUT_EXIT;
  }
  ParseConnectAddress(opt.server, opt.host, opt.port);
  engine::Log::SetPattern(arena_app::CONSOLE_LOG_PATTERN);
  // Hundreds of clients say the same things; the run's own lines and the warnings are what matter.
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);

  std::optional<ServerProcessStat> serverStat;
  if (opt.serverPid > 0)
    serverStat.emplace(opt.serverPid);
  else if (ServerProcessStat::IsLocalHost(opt.host))
    if (auto pid = ServerProcessStat::FindByPort(static_cast<uint16_t>(opt.port))) serverStat.emplace(*pid);

  // Every client is a complete game runtime of its own.
  std::vector<LoadClient> clients(static_cast<size_t>(opt.clients));
  const auto setUp = Clock::now();
  for (int i = 0; i < opt.clients; ++i) {
    LoadClient& c = clients[static_cast<size_t>(i)];
    c.world = std::make_unique<engine::World>();
    engine::WorldScope scope{*c.world};
    game::ClientOptions client;
    client.headless = true;
    client.inMemoryPreferences = true;
    client.seed = static_cast<unsigned>(i + 1);
    if (!game::SetUpClient(*c.world, client) || !c.world->LoadScene(c.world->FirstScene())) {
      std::fprintf(stderr, "arena-load: client %d could not start (see the log above)\n", i + 1);
      return 1;
    }
    c.world->Step(FRAME);
    c.room = i % opt.rooms;
    c.master = i < opt.rooms;
  }
  std::fprintf(stderr,
               "arena-load: %d clients ready in %.1f s; %d rooms of %s on %s, %.0f s matches, server %s%s\n",
               opt.clients, Since(setUp), opt.rooms, opt.rule.c_str(), opt.map.c_str(), opt.seconds,
               opt.server.c_str(),
               serverStat ? (" (pid " + std::to_string(serverStat->pid()) + ")").c_str()
                          : " (CPU unknown: not local)");

  auto begin = [&](LoadClient& c, int index) -> bool {
    NetworkBotSession::Settings s;
    s.host = opt.host;
    s.port = opt.port;
    s.room = "load-" + std::to_string(c.room + 1);
    s.map = opt.map;
    s.rule = opt.rule;
    s.bots = opt.bots;
    s.matchSeconds = opt.seconds;
    s.nickname = "load-" + std::to_string(index + 1);
    s.capacity = (opt.clients + opt.rooms - 1) / opt.rooms + opt.bots;
    std::string badInput;
    if (!c.session.Begin(*c.world, s, badInput)) {
      std::fprintf(stderr, "arena-load: %s\n",
                   badInput.empty() ? "a client has no manager to play with" : badInput.c_str());
      return false;
    }
    c.begun = true;
    return true;
  };
  // Masters first: each room exists before its other members look for it.
  for (int i = 0; i < opt.rooms; ++i)
    if (!begin(clients[static_cast<size_t>(i)], i)) return BAD_INPUT_EXIT;

  const auto start = Clock::now();
  long frames = 0, lateFrames = 0;
  bool joinersBegun = opt.rooms == opt.clients;
  std::optional<Clock::time_point> measureFrom;
  Totals atMeasure;
  std::optional<double> serverCpuAtMeasure;
  std::vector<double> roundTrips;
  double nextSample = SAMPLE_EVERY, nextProgress = PROGRESS_EVERY;
  double deadline = START_GRACE;
  while (true) {
    for (auto& c : clients) {
      engine::WorldScope scope{*c.world};
      c.world->Step(FRAME);
      if (c.begun) c.session.Update();
    }
    ++frames;
    const double now = Since(start);
    if (!joinersBegun) {
      int mastersReady = 0, mastersFailed = 0;
      for (int i = 0; i < opt.rooms; ++i) {
        const Phase p = clients[static_cast<size_t>(i)].session.phase();
        mastersReady += p == Phase::Playing || p == Phase::Ended;
        mastersFailed += p == Phase::Failed;
      }
      if (mastersFailed > 0) {
        for (auto& c : clients)
          if (c.begun && c.session.phase() == Phase::Failed) {
            std::fprintf(stderr, "arena-load: a room could not be made: %s\n", c.session.failure().c_str());
            break;
          }
        return 1;
      }
      if (mastersReady == opt.rooms) {
        for (int i = opt.rooms; i < opt.clients; ++i) begin(clients[static_cast<size_t>(i)], i);
        joinersBegun = true;
      }
    }
    // A battle-royale player that fell and was let go has finished its match as well.
    const int playing = Count(clients, Phase::Playing),
              ended = Count(clients, Phase::Ended) + Count(clients, Phase::Eliminated),
              failed = Count(clients, Phase::Failed);
    if (!measureFrom && joinersBegun && playing + ended + failed == opt.clients) {
      // Everyone is in: the measured part of the run starts, and the matches have their time.
      measureFrom = Clock::now();
      atMeasure = Sum(clients);
      if (serverStat) serverCpuAtMeasure = serverStat->CpuSeconds();
      deadline = now + opt.seconds + END_GRACE;
      std::fprintf(stderr, "arena-load: %d clients in their matches after %.1f s\n", playing + ended, now);
    }
    if (measureFrom && now >= nextSample) {
      for (auto& c : clients)
        if (c.session.phase() == Phase::Playing)
          if (const int32_t rtt = engine::NetworkService::Get(*c.world).RoundTripMs(); rtt >= 0)
            roundTrips.push_back(rtt);
      nextSample = now + SAMPLE_EVERY;
    }
    if (now >= nextProgress) {
      const double pace = now > 0 ? static_cast<double>(frames) * FRAME / now : 0;
      std::fprintf(
          stderr,
          "arena-load %.0f s: %d playing, %d ended, %d failed of %d; round trip p50 %.0f ms p99 %.0f ms; "
          "game pace %.2fx real time\n",
          now, playing, ended, failed, opt.clients, Percentile(roundTrips, 0.5), Percentile(roundTrips, 0.99),
          pace);
      nextProgress = now + PROGRESS_EVERY;
    }
    if ((measureFrom && playing == 0) || now > deadline) break;
    // Keep to the game's pace: all clients step once per frame of wall time, or as fast as they can.
    const auto due =
        start + std::chrono::microseconds(static_cast<long>(static_cast<double>(frames) * FRAME * 1e6));
    if (due > Clock::now())
      std::this_thread::sleep_until(due);
    else
      ++lateFrames;
  }
  const double wall = Since(start);
  const double measured = measureFrom ? Since(*measureFrom) : 0;
  const Totals total = Sum(clients);
  std::optional<double> serverCpu;
  if (serverStat && serverCpuAtMeasure)
    if (auto cpu = serverStat->CpuSeconds()) serverCpu = *cpu - *serverCpuAtMeasure;
  for (auto& c : clients)
    if (c.begun) c.session.Leave();

  // Per room: finished when its master client saw the rule end it.
  int roomsFinished = 0;
  std::vector<std::string> failures;
  for (int i = 0; i < opt.rooms; ++i)
    roomsFinished += clients[static_cast<size_t>(i)].session.phase() == Phase::Ended;
  for (auto& c : clients)
    if (c.session.phase() == Phase::Failed)
      failures.push_back(c.session.failure());
    else if (c.begun && c.session.phase() != Phase::Ended && c.session.phase() != Phase::Eliminated)
      failures.push_back("still " +
                         std::string(c.session.phase() == Phase::Playing ? "playing" : "starting") +
                         " at the deadline");
  const bool allFinished = roomsFinished == opt.rooms && failures.empty();

  const double seconds = std::max(measured, 1e-9);
  const double messagesPerSecond =
      static_cast<double>(total.messagesReceived - atMeasure.messagesReceived) / seconds;
  const double upPerPlayer =
      static_cast<double>(total.bytesSent - atMeasure.bytesSent) / seconds / opt.clients;
  const double downPerPlayer =
      static_cast<double>(total.bytesReceived - atMeasure.bytesReceived) / seconds / opt.clients;
  const double p50 = Percentile(roundTrips, 0.5), p90 = Percentile(roundTrips, 0.9),
               p99 = Percentile(roundTrips, 0.99);
  const double maxRtt = roundTrips.empty() ? 0 : *std::max_element(roundTrips.begin(), roundTrips.end());
  const double late = frames > 0 ? static_cast<double>(lateFrames) / static_cast<double>(frames) : 0;

  if (opt.json) {
    nlohmann::ordered_json out;
    out["server"] = opt.server;
    out["clients"] = opt.clients;
    out["rooms"] = opt.rooms;
    out["map"] = opt.map;
    out["rule"] = opt.rule;
    out["matchSeconds"] = opt.seconds;
    out["wallSeconds"] = wall;
    out["measuredSeconds"] = measured;
    out["relayMessagesPerSecond"] = messagesPerSecond;
    out["roundTripMs"] = {
        {"p50", p50}, {"p90", p90}, {"p99", p99}, {"max", maxRtt}, {"samples", roundTrips.size()}};
    out["bytesPerSecondPerPlayer"] = {{"up", upPerPlayer}, {"down", downPerPlayer}};
    if (serverCpu) {
      out["serverCpuCores"] = *serverCpu / seconds;
      out["serverCpuPerPlayer"] = *serverCpu / seconds / opt.clients;
    } else {
      out["serverCpuCores"] = nullptr;
      out["serverCpuPerPlayer"] = nullptr;
    }
    out["lateFrames"] = late;
    out["roomsFinished"] = roomsFinished;
    out["allFinished"] = allFinished;
    out["failures"] = failures;
    std::printf("%s\n", out.dump(2).c_str());
  } else {
    std::printf("arena-load: %d clients in %d rooms on %s, %s on %s, %.0f s matches\n", opt.clients,
                opt.rooms, opt.server.c_str(), opt.rule.c_str(), opt.map.c_str(), opt.seconds);
    std::printf("  measured          %.1f s of %.1f s (all clients in their matches)\n", measured, wall);
    std::printf("  relay             %.0f messages/s delivered to the clients\n", messagesPerSecond);
    std::printf("  round trip        p50 %.0f ms  p90 %.0f ms  p99 %.0f ms  max %.0f ms (%zu samples)\n", p50,
                p90, p99, maxRtt, roundTrips.size());
    std::printf("  per player        %.1f KiB/s up, %.1f KiB/s down\n", upPerPlayer / 1024,
                downPerPlayer / 1024);
    if (serverCpu)
      std::printf(
          "  server CPU        %.3f cores, %.2f %% of a core per player (about %.0f players per core)\n",
          *serverCpu / seconds, 100 * *serverCpu / seconds / opt.clients,
          *serverCpu > 0 ? opt.clients / (*serverCpu / seconds) : 0.0);
    else
      std::printf(
          "  server CPU        unknown (the server is not a process on this machine; try --server-pid)\n");
    std::printf(
        "  client frames     %.1f %% late (this process could not keep every client at the game's pace)\n",
        100 * late);
    std::printf("  matches           %d of %d rooms finished%s\n", roomsFinished, opt.rooms,
                allFinished ? "" : "; NOT every match finished");
    for (size_t i = 0; i < failures.size() && i < 10; ++i) std::printf("    %s\n", failures[i].c_str());
    if (failures.size() > 10) std::printf("    ... and %zu more\n", failures.size() - 10);
  }
  return allFinished ? 0 : 1;
}
