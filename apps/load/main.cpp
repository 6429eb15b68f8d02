// arena-load: many bot-driven game clients in one process against a running arena-server, playing real
// matches (in each room one master client runs the rules, the others join it), at the game's own pace.
// It reports what the server carried: relay throughput, round-trip percentiles, bandwidth per player,
// the server's CPU per player when it runs on this machine, and whether every match finished.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoadClients.h"
#include "common/ConnectAddress.h"
#include "common/ConsoleLog.h"
#include "common/NetworkBotSession.h"
#include "common/ServerProcessStat.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/GameRuntime.h"
#include "game/OfflineMatch.h"

namespace {

using Clock = std::chrono::steady_clock;
using Phase = LoadClients::Phase;

constexpr double PROGRESS_EVERY = 10;     // wall seconds between progress lines
constexpr int WATCH_EVERY_MS = 50;        // how often the run looks at its clients' counters
constexpr double START_GRACE = 60;        // for every client to reach its match...
constexpr double SETUP_PER_CLIENT = 0.1;  // ...and this much more per client
constexpr double END_GRACE = 20;          // past the match time for every match to end
constexpr double MIN_PACE = 0.05;         // slower than this, waiting longer is no use
constexpr int BAD_INPUT_EXIT = 2;

// host and port are no options of their own: main fills them from server once the command line is
// accepted. A serverPid of 0 means the process is looked up by its port.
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
  int threads = 0;  // 0: DefaultThreads
  bool json = false;
};

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Nearest-rank percentile, with p from 0 to 1. The values come in by copy because they are sorted
// here. For 200 samples and p = 0.99 the index is 0.99 * 199 + 0.5 = 197.51, cut to 197; the upper
// bound keeps p = 1 on the last value.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i =
      std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[i];
}

// CPU seconds of this whole process (every client thread) so far.
double OwnCpuSeconds() {
  timespec ts{};
  // This clock adds up the time of all threads, so four busy threads advance it by about four
  // seconds per second of wall time.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One thread per room, up to the cores this machine has beside one for the server (which may run here).
int DefaultThreads(int rooms) {
  // hardware_concurrency may return 0 when the count is unknown; the lower bound of the clamp
  // turns that into one thread. Eight cores give 7 threads for 20 rooms and 3 threads for 3 rooms.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, std::max(1, rooms));
}

}  // namespace

// Parses the options, sets the clients up, watches their counters until the matches end or a
// deadline passes, then reports. The exit code is 0 when every match finished, 2 for input that
// cannot be used and 1 for any other failure, so a script can tell a bad command line from a bad
// run.
int main(int argc, char** argv) {
  CLI::App app{"arena-load: many bot-driven game clients playing real matches against an arena-server"};
  app.set_version_flag("--version", std::string("arena-load ") + ARENA_VERSION);
  LoadOptions opt;
  // The check only tests the text and drops the host and port it parsed; CLI11 takes an empty
  // string from a check as success and any other as the error to show.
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
  app.add_option("--threads", opt.threads,
                 "Threads stepping the clients, each with whole rooms (default: one per room, up to the "
                 "cores but one)")
      ->check(CLI::Range(1, 256));
  app.add_option("--server-pid", opt.serverPid,
                 "The server's process id, for its CPU time (default: found by its port when it runs here)");
  app.add_flag("--json", opt.json,
               "Write the report as JSON on standard output (progress stays on standard error)");
  // Help and version requests are thrown as kinds of ParseError in CLI11, so they have to be
  // caught before it, or --help would end as bad input.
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
  // Clients are dealt to rooms by index, so with fewer clients than rooms some rooms would have no
  // master. LoadClients also counts on this to have a client in every group.
  if (opt.rooms > opt.clients) {
    std::fprintf(stderr, "arena-load: %d rooms need at least %d clients (one master client each), not %d\n",
                 opt.rooms, opt.rooms, opt.clients);
    return BAD_INPUT_EXIT;
  }
  // The same parse already passed as the option's check, so its result needs no second look.
  ParseConnectAddress(opt.server, opt.host, opt.port);
  engine::Log::SetPattern(arena_app::CONSOLE_LOG_PATTERN);
  // Hundreds of clients say the same things; the run's own lines and the warnings are what matter.
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);

  std::optional<ServerProcessStat> serverStat;
  // A given pid wins even if the host is not local. With neither a pid nor a process found,
  // serverStat stays empty and the report calls the server's CPU unknown.
  if (opt.serverPid > 0)
    serverStat.emplace(opt.serverPid);
  else if (ServerProcessStat::IsLocalHost(opt.host))
    if (auto pid = ServerProcessStat::FindByPort(static_cast<uint16_t>(opt.port))) serverStat.emplace(*pid);

  // Every client is a complete game runtime of its own, stepped on one of a few threads.
  LoadClients::Settings fleetSettings;
  fleetSettings.clients = opt.clients;
  fleetSettings.rooms = opt.rooms;
  fleetSettings.threads = opt.threads > 0 ? opt.threads : DefaultThreads(opt.rooms);
  // LoadClients calls this from its client threads too. Capturing opt by reference works because
  // opt is declared before the fleet, so it outlives the threads, and it is not changed once they
  // run.
  fleetSettings.session = [&opt](const LoadClients::Client& c) {
    NetworkBotSession::Settings s;
    s.host = opt.host;
    s.port = opt.port;
    s.room = "load-" + std::to_string(c.room + 1);
    s.map = opt.map;
    s.rule = opt.rule;
    s.bots = opt.bots;
    s.matchSeconds = opt.seconds;
    s.nickname = "load-" + std::to_string(c.index + 1);
    // Clients per room rounded up, as the first rooms take the remainder, plus the bots. Ten
    // clients in 4 rooms with 3 bots each give 13 / 4 = 3, and 6 places in every room.
    s.capacity = (opt.clients + opt.rooms - 1) / opt.rooms + opt.bots;
    return s;
  };
  LoadClients fleet(fleetSettings);
  const auto setUp = Clock::now();
  {
    std::string error;
    bool badInput = false;
    // This runs before any client thread exists, so a refused map or rule ends the program here
    // with nothing to stop.
    if (!fleet.SetUp(error, badInput)) {
      std::fprintf(stderr, "arena-load: %s\n", error.c_str());
      return badInput ? BAD_INPUT_EXIT : 1;
    }
  }
  std::fprintf(stderr,
               "arena-load: %d clients ready in %.1f s on %d threads; %d rooms of %s on %s, %.0f s matches, "
               "server %s%s\n",
               opt.clients, Since(setUp), fleet.Threads(), opt.rooms, opt.rule.c_str(), opt.map.c_str(),
               opt.seconds, opt.server.c_str(),
               serverStat ? (" (pid " + std::to_string(serverStat->pid()) + ")").c_str()
                          : " (CPU unknown: not local)");

  const auto start = Clock::now();
  fleet.Start();
  // Empty until every client is in its match. The AtMeasure values hold the counters of that
  // moment and are subtracted at the end, which keeps the joining phase out of the figures.
  std::optional<Clock::time_point> measureFrom;
  engine::NetworkTraffic atMeasure{};
  long framesAtMeasure = 0, lateAtMeasure = 0;
  size_t tripsAtMeasure = 0;
  std::optional<double> serverCpuAtMeasure;
  double ownCpuAtMeasure = 0;
  double nextProgress = PROGRESS_EVERY;
  double measureAt = 0;
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(WATCH_EVERY_MS));
    const double now = Since(start);
    // The other members of a room begin only once its master plays, so a room that cannot be made
    // would never fill. The run ends at once instead of waiting for the deadline.
    if (const std::string why = fleet.MasterFailure(); !why.empty()) {
      fleet.Stop();
      std::fprintf(stderr, "arena-load: a room could not be made: %s\n", why.c_str());
      return 1;
    }
    // A battle-royale player that fell and was let go has finished its match as well.
    const int playing = fleet.Count(Phase::Playing),
              ended = fleet.Count(Phase::Ended) + fleet.Count(Phase::Eliminated),
              failed = fleet.Count(Phase::Failed);
    // Failed clients count as arrived, or a single failure would hold the measurement back until
    // the deadline: with 8 clients, 7 playing and 1 failed are enough. A client that has not begun
    // is in no counter and keeps the sum short.
    if (!measureFrom && playing + ended + failed == opt.clients) {
      // Everyone is in: the measured part of the run starts, and the matches have their time.
      measureFrom = Clock::now();
      atMeasure = fleet.Traffic();
      framesAtMeasure = fleet.Frames();
      lateAtMeasure = fleet.LateFrames();
      // Samples are only ever appended, so their number is enough to find later which ones came
      // before this moment.
      tripsAtMeasure = fleet.RoundTrips().size();
      if (serverStat) serverCpuAtMeasure = serverStat->CpuSeconds();
      ownCpuAtMeasure = OwnCpuSeconds();
      measureAt = now;
      std::fprintf(stderr, "arena-load: %d clients in their matches after %.1f s\n", playing + ended, now);
    }
    if (now >= nextProgress) {
      const std::vector<double> trips = fleet.RoundTrips();
      std::fprintf(
          stderr,
          "arena-load %.0f s: %d playing, %d ended, %d failed of %d; round trip p50 %.0f ms p99 %.0f ms; "
          "game pace %.2fx real time\n",
          now, playing, ended, failed, opt.clients, Percentile(trips, 0.5), Percentile(trips, 0.99),
          fleet.Pace());
      // Counted from now rather than from the last due time, so a delayed line is not followed by
      // a burst of others.
      nextProgress = now + PROGRESS_EVERY;
    }
    // The matches run on the master clients' game clocks: when this process cannot keep the game's pace,
    // they take longer in wall time, and the run waits for them rather than calling them unfinished.
    const double pace = std::clamp(fleet.Pace(), MIN_PACE, 1.0);
    // For 200 clients the wait to get in is 60 + 20 = 80 s at full pace and 160 s at half pace.
    // The lower bound keeps the division sound while no frame has been stepped yet, and limits how
    // far the wait can stretch: a 60 s match gets at most 80 / 0.05 = 1600 s. The upper bound
    // keeps a fast pace from shortening it.
    const double deadline = measureFrom ? measureAt + (opt.seconds + END_GRACE) / pace
                                        : (START_GRACE + SETUP_PER_CLIENT * opt.clients) / pace;
    // Nobody playing means the end only after the measurement began; before that it is the normal
    // state of clients still connecting.
    if ((measureFrom && playing == 0) || now > deadline) break;
  }
  // All closing readings are taken before Stop, so the clients leaving their rooms and the joining
  // of the threads do not enter the figures.
  const double wall = Since(start);
  const double measured = measureFrom ? Since(*measureFrom) : 0;
  const engine::NetworkTraffic total = fleet.Traffic();
  const long frames = fleet.Frames() - framesAtMeasure, lateFrames = fleet.LateFrames() - lateAtMeasure;
  std::vector<double> roundTrips = fleet.RoundTrips();
  // Drops the samples taken before the measured part, which sit at the front.
  roundTrips.erase(roundTrips.begin(),
                   roundTrips.begin() + static_cast<long>(std::min(tripsAtMeasure, roundTrips.size())));
  const double ownCpu = measureFrom ? OwnCpuSeconds() - ownCpuAtMeasure : 0;
  std::optional<double> serverCpu;
  // A difference needs both readings: if the process could not be read at either end, serverCpu
  // stays empty.
  if (serverStat && serverCpuAtMeasure)
    if (auto cpu = serverStat->CpuSeconds()) serverCpu = *cpu - *serverCpuAtMeasure;
  fleet.Stop();

  // Per room: finished when its master client saw the rule end it.
  int roomsFinished = 0;
  std::vector<std::string> failures;
  // Read after Stop, when no thread steps the clients any more. Each client adds at most one line,
  // and its own failure text goes before the general reasons.
  for (const LoadClients::Client* c : fleet.All()) {
    if (c->master) roomsFinished += c->session.phase() == Phase::Ended;
    if (c->session.phase() == Phase::Failed)
      failures.push_back(c->session.failure());
    else if (!c->begun)
      failures.push_back("never began: its room's master client did not reach its match");
    else if (c->session.phase() != Phase::Ended && c->session.phase() != Phase::Eliminated)
      failures.push_back("still " +
                         std::string(c->session.phase() == Phase::Playing ? "playing" : "starting") +
                         " at the deadline");
  }
  // Both tests are needed. A master that ended as Eliminated adds no failure, yet its room is not
  // counted as finished, while a finished room can still have had a member that failed.
  const bool allFinished = roomsFinished == opt.rooms && failures.empty();
  // Recognises the failure by the start of its text, so this wording has to stay the same as the
  // one the session writes, or the hint below no longer appears.
  const auto unreached = std::count_if(failures.begin(), failures.end(), [](const std::string& f) {
    return f.rfind("could not reach arena-server", 0) == 0;
  });
  // Only a mix of clients that got in and clients that did not suggests a limit per address; if
  // none could connect, the cause lies elsewhere.
  if (unreached > 0 && unreached < opt.clients)
    std::fprintf(stderr,
                 "arena-load: %ld of %d clients could not connect while others did: an arena-server admits "
                 "only --max-connections-per-address (32 by default) from one address; for a load run from "
                 "one machine start it with --max-connections-per-address 0 --max-pending-per-address 0\n",
                 static_cast<long>(unreached), opt.clients);

  const double seconds = std::max(measured, 1e-9);
  // Counted where messages arrive, so one that reaches three clients counts three times.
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
    // The ordered variant keeps the keys in the order they are set here.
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
      // Null rather than a left-out key, so a reader of the report finds the same keys in every
      // run.
      out["serverCpuCores"] = nullptr;
      out["serverCpuPerPlayer"] = nullptr;
    }
    out["clientThreads"] = fleet.Threads();
    out["clientCpuCores"] = ownCpu / seconds;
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
    // CPU seconds divided by wall seconds give cores: 30 s of CPU over 60 s is 0.5 cores, which
    // for 100 clients is 0.5 % of a core each, or about 200 players per core. A server that used
    // no measurable time shows 0 players instead of dividing by zero.
    if (serverCpu)
      std::printf(
          "  server CPU        %.3f cores, %.2f %% of a core per player (about %.0f players per core)\n",
          *serverCpu / seconds, 100 * *serverCpu / seconds / opt.clients,
          *serverCpu > 0 ? opt.clients / (*serverCpu / seconds) : 0.0);
    else
      std::printf(
          "  server CPU        unknown (the server is not a process on this machine; try --server-pid)\n");
    std::printf(
        "  client process    %.2f cores on %d threads, %.1f %% of its frames late%s\n", ownCpu / seconds,
        fleet.Threads(), 100 * late,
        late > 0.05 ? " (it could not keep every client at the game's pace, so the matches ran slower)" : "");
    std::printf("  matches           %d of %d rooms finished%s\n", roomsFinished, opt.rooms,
                allFinished ? "" : "; NOT every match finished");
    // Only the first ten reasons are printed, as hundreds of clients can fail alike; the JSON
    // report carries them all.
    for (size_t i = 0; i < failures.size() && i < 10; ++i) std::printf("    %s\n", failures[i].c_str());
    if (failures.size() > 10) std::printf("    ... and %zu more\n", failures.size() - 10);
  }
  return allFinished ? 0 : 1;
}
