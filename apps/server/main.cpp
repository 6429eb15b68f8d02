// arena-server: the room service. One process plays any mix of the name-server, master and
// game-server roles on one UDP port (all three on the loopback port 5055 by default).

#include <malloc.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <system_error>

#include "common/ConsoleLog.h"
#include "roomnet/server/RegionConfig.h"
#include "roomnet/server/Server.h"
#include "roomnet/server/fleet/AgonesSdk.h"
#include "roomnet/server/fleet/FleetAgent.h"

namespace {

// The signal handlers only set these flags and the running loop acts on them, because very little
// else may be done inside a handler. g_stop serves both ways of running, g_drain only the fleet
// agent.
std::atomic<bool> g_stop{false};
std::atomic<bool> g_drain{false};

void OnSignal(int) {
  g_stop.store(true);
}

// In a fleet, SIGTERM is the fleet manager winding the server down: finish the matches first.
void OnDrainSignal(int) {
  g_drain.store(true);
}

// Server lines through spdlog in the format the game uses; warnings and errors to standard error.
roomnet::LogSink MakeLogSink(spdlog::level::level_enum minimum) {
  // The returned function holds the logger by shared pointer, so the logger lives as long as any
  // copy of the sink does.
  auto logger =
      std::make_shared<spdlog::logger>("arena-server", std::make_shared<arena_app::SplitConsoleSink>());
  logger->set_pattern(arena_app::CONSOLE_LOG_PATTERN);
  logger->set_level(minimum);
  return [logger](roomnet::LogLevel level, const std::string& line) {
    // The line is passed as an argument to "{}" and not as the format itself, so braces in it are
    // printed as they are. Any level other than error and warning comes out as info.
    logger->log(level == roomnet::LogLevel::Error     ? spdlog::level::err
                : level == roomnet::LogLevel::Warning ? spdlog::level::warn
                                                      : spdlog::level::info,
                "{}", line);
  };
}

// False with the system's reason in `error` when the file cannot be read.
bool ReadFile(const std::string& path, std::string* out, std::string* error) {
  // Reads the whole file, including a final line break, which the caller has to remove where it
  // matters. On failure out is left as it was.
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path + ": " + std::generic_category().message(errno);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

}  // namespace

// Settles the whole configuration first, then starts the server, installs the signal handlers and
// runs until told to stop. A configuration that cannot be used exits with 2 before anything
// listens, a server that cannot start with 1, and an ordered stop with 0.
int main(int argc, char** argv) {
  roomnet::ServerConfig config;
  CLI::App app{"Arena's room service: name server, region master and game server."};
  app.footer(
      "Examples:\n"
      "  arena-server                                  all roles on 127.0.0.1:5055\n"
      "  arena-server --role name --region eu=Europe@127.0.0.1:5056 --region us=America@127.0.0.1:5057\n"
      "  arena-server --role master --port 5056 --region-code eu     (with ARENA_GAME_SERVER_SECRET set)\n"
      "  arena-server --role game --port 5060 --master 127.0.0.1:5056 (with the same secret)\n"
      "  arena-server --role game --fleet agones --bind 0.0.0.0 --port 7777 --master arena-master:5056\n"
      "                                                an Agones fleet's game server (see deploy/)\n"
      "The game-server secret is read from ARENA_GAME_SERVER_SECRET or --secret-file, never from the\n"
      "command line, where other users of the machine could read it.");

  app.set_version_flag("--version", std::string("arena-server ") + ARENA_VERSION);
  spdlog::level::level_enum logLevel = spdlog::level::info;
  // The transformer turns a level's name into its value in any mix of upper and lower case, and
  // refuses names it does not know.
  app.add_option("--log-level", logLevel, "lowest level of the lines logged: debug, info, warning, error")
      ->transform(CLI::CheckedTransformer(arena_app::LogLevelNames(), CLI::ignore_case))
      ->default_str("info");
  // Stays empty when --role is not given, which leaves the roles at the defaults of ServerConfig.
  std::vector<std::string> roles;
  app.add_option("--role", roles, "roles to play: name, master, game (repeat or comma-separate; default all)")
      ->delimiter(',')
      ->check(CLI::IsMember({"name", "master", "game"}));
  // capture_default_str puts the value the field holds at this moment into the help text, so the
  // defaults are kept in ServerConfig alone and the help follows them.
  app.add_option("--bind", config.bindHost, "address to listen on")->capture_default_str();
  app.add_option("--port", config.port, "UDP port to listen on")->capture_default_str();
  // Kept apart from config so that an address not given can be told from one that was; the
  // fallback is chosen after parsing, when --bind is known.
  std::string publicHost;
  app.add_option("--public-host", publicHost,
                 "address clients are sent to for this game server (default: --bind)");
  app.add_option("--app-id", config.appId, "application id clients must present")->capture_default_str();
  app.add_option("--region-code", config.regionCode, "this master's region code")->capture_default_str();
  app.add_option("--region-name", config.regionName, "this master's region name")->capture_default_str();
  std::vector<std::string> regionValues;
  app.add_option("--region", regionValues,
                 "a region the name server lists: CODE=NAME@HOST:PORT (repeatable)");
  std::string regionsFile;
  app.add_option("--regions-file", regionsFile, "file of regions, one CODE=NAME@HOST:PORT per line")
      ->check(CLI::ExistingFile);
  std::string master;
  app.add_option("--master", master, "HOST:PORT of the master a game server registers with");
  std::string secretFile;
  app.add_option("--secret-file", secretFile,
                 "file holding the secret shared by a master and its game servers")
      ->check(CLI::ExistingFile);
  app.add_option("--max-clients", config.maxClients, "connections accepted at once")->capture_default_str();
  app.add_option("--max-connections-per-address", config.maxConnectionsPerAddress,
                 "connections one IP address may hold at once (0: no limit)")
      ->capture_default_str();
  app.add_option("--max-pending-per-address", config.maxPendingPerAddress,
                 "of those, handshakes not yet acknowledged (0: no limit)")
      ->capture_default_str();
  app.add_option("--max-room-members", config.maxRoomMembers, "capacity limit of a room (at most 255)")
      ->check(CLI::Range(1, 255))
      ->capture_default_str();
  app.add_option("--max-rooms", config.maxRooms, "rooms one game server hosts at most")
      ->capture_default_str();
  app.add_option("--client-timeout-ms", config.clientTimeoutMs, "drop clients silent this long")
      ->capture_default_str();
  app.add_option("--rejoin-grace-ms", config.rejoinGraceMs,
                 "keep a dropped member's slot this long for its return (0: it leaves at once)")
      ->capture_default_str();
  app.add_option("--flush-interval-ms", config.flushIntervalMs,
                 "coalesce outgoing messages this long when quiet (0: never wait)")
      ->capture_default_str();
  app.add_option("--max-flush-interval-ms", config.maxFlushIntervalMs,
                 "widest coalescing interval under load (at most the quiet one: fixed)")
      ->capture_default_str();
  app.add_option("--cycle-budget", config.cycleBudget,
                 "share of one core the service may use before it refuses new rooms and members "
                 "(0: never refuses)")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  app.add_option("--member-cost-us", config.memberCostUs,
                 "CPU microseconds a second one member is taken to cost until streaming members are "
                 "measured; every member counts against the budget at it (0: only once measured)")
      ->check(CLI::Range(0.0, 1000000.0))
      ->capture_default_str();
  app.add_option("--max-service-lag-ms", config.maxServiceLagMs,
                 "how far behind its schedule the service may run before it refuses new rooms and members; "
                 "from half of it the coalescing interval widens (0: not watched)")
      ->check(CLI::Range(0u, 60000u))
      ->capture_default_str();
  app.add_option("--lobby-interval-ms", config.lobbyUpdateIntervalMs, "room-list update interval")
      ->capture_default_str();
  app.add_option("--max-messages-per-second", config.maxMessagesPerSecond, "per-client message rate limit")
      ->capture_default_str();
  app.add_option("--max-bytes-per-second", config.maxBytesPerSecond, "per-client byte rate limit")
      ->capture_default_str();
  app.add_option("--max-queued-bytes-per-peer", config.maxQueuedBytesPerPeer,
                 "drop a client with more than this waiting to be sent to it (0: no limit)")
      ->capture_default_str();
  app.add_option("--socket-buffer-bytes", config.socketBufferBytes, "UDP socket buffer size")
      ->capture_default_str();
  app.add_option("--drop-rate", config.faults.dropRate,
                 "fault injection: share of received datagrams dropped")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--delay-ms", config.faults.delayMs, "fault injection: delay added to every packet sent");
  app.add_option("--jitter-ms", config.faults.jitterMs,
                 "fault injection: random extra delay that reorders unreliable packets");
  app.add_option("--fault-seed", config.faults.seed, "fault injection: random seed");
  std::string fleet;
  roomnet::FleetOptions fleetOptions;
  // The command line takes seconds while FleetOptions holds milliseconds. The defaults are
  // converted here for the help text and converted back once the options are parsed.
  uint32_t idleShutdownS = fleetOptions.idleShutdownMs / 1000, drainGraceS = fleetOptions.drainGraceMs / 1000;
  app.add_option("--fleet", fleet,
                 "run as a game server of a fleet manager: agones (its SDK at localhost:"
                 "AGONES_SDK_HTTP_PORT; SIGTERM drains)")
      ->check(CLI::IsMember({"agones"}));
  app.add_option("--fleet-port-name", fleetOptions.portName, "this server's port in the GameServer record")
      ->capture_default_str();
  app.add_option("--fleet-health-interval-ms", fleetOptions.healthIntervalMs, "health ping interval")
      ->check(CLI::Range(100u, 600000u))
      ->capture_default_str();
  app.add_option("--fleet-idle-shutdown-s", idleShutdownS,
                 "after hosting, stop when empty this long (0: never)")
      ->check(CLI::Range(0u, 604800u))
      ->capture_default_str();
  app.add_option("--fleet-drain-grace-s", drainGraceS, "running matches get this long once draining")
      ->check(CLI::Range(0u, 604800u))
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The same exit code as the game's for a command line it cannot use.
    std::fprintf(stderr, "arena-server: %s\nRun with --help for the options.\n", e.what());
    return 2;
  }

  // Naming any role first switches all three off, so "--role name,game" runs without the master.
  // Because of the |= a role given twice does no harm, and a later one does not clear an earlier
  // one.
  if (!roles.empty()) {
    config.nameServer = config.master = config.gameServer = false;
    for (const std::string& r : roles) {
      config.nameServer |= r == "name";
      config.master |= r == "master";
      config.gameServer |= r == "game";
    }
  }
  config.publicHost =
      publicHost.empty() ? (config.bindHost == "0.0.0.0" ? "127.0.0.1" : config.bindHost) : publicHost;
  // Regions from the command line come first and those of the file are added behind them. The
  // first value that cannot be parsed ends the program, so the server does not start with part of
  // its list.
  for (const std::string& value : regionValues) {
    std::string error;
    auto region = roomnet::ParseRegion(value, &error);
    if (!region) {
      std::cerr << "arena-server: --region: " << error << '\n';
      return 2;
    }
    config.regions.push_back(*region);
  }
  if (!regionsFile.empty()) {
    std::string text, error;
    if (!ReadFile(regionsFile, &text, &error)) {
      std::cerr << "arena-server: " << error << '\n';
      return 2;
    }
    auto regions = roomnet::ParseRegionsText(text, &error);
    if (!regions) {
      std::cerr << "arena-server: " << regionsFile << ": " << error << '\n';
      return 2;
    }
    config.regions.insert(config.regions.end(), regions->begin(), regions->end());
  }
  if (const char* secret = std::getenv("ARENA_GAME_SERVER_SECRET")) config.gameServerSecret = secret;
  // The file wins over the environment variable when both are given. Editors tend to end a file
  // with a line break, which would make the secret differ from its master's: "abc\r\n" becomes
  // "abc". Spaces and tabs at the end are kept as part of the secret.
  if (!secretFile.empty()) {
    std::string text, error;
    if (!ReadFile(secretFile, &text, &error)) {
      std::cerr << "arena-server: " << error << '\n';
      return 2;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    config.gameServerSecret = text;
  }
  // Only a game server whose master is another process needs an address to register with; when
  // both roles run here, --master is not looked at. The parse in the condition also fills
  // masterHost and masterPort.
  if (config.gameServer && !config.master) {
    if (master.empty() || !roomnet::ParseHostPort(master, &config.masterHost, &config.masterPort)) {
      std::cerr << "arena-server: a game server without the master role needs --master HOST:PORT\n";
      return 2;
    }
    if (config.gameServerSecret.empty()) {
      std::cerr << "arena-server: a game server needs the secret of its master (ARENA_GAME_SERVER_SECRET)\n";
      return 2;
    }
  }
  if (!config.nameServer && !config.master && !config.gameServer) {
    std::cerr << "arena-server: no role to play\n";
    return 2;
  }
  if (!fleet.empty()) {
    // Checked after the roles are settled, since --role may have switched the game server off.
    if (!config.gameServer) {
      std::cerr << "arena-server: --fleet needs the game role\n";
      return 2;
    }
    // The port comes from the environment of the process, and a value that gives no port is
    // refused here instead of letting the server run without its fleet manager.
    const auto sdkPort = roomnet::SdkPortFromEnvironment(std::getenv("AGONES_SDK_HTTP_PORT"));
    if (!sdkPort) {
      std::cerr << "arena-server: AGONES_SDK_HTTP_PORT is not a port\n";
      return 2;
    }
    fleetOptions.sdkPort = *sdkPort;
    // The options are limited to 604800 s, which makes 604,800,000 ms and still fits an unsigned
    // 32-bit number.
    fleetOptions.idleShutdownMs = idleShutdownS * 1000;
    fleetOptions.drainGraceMs = drainGraceS * 1000;
    config.awaitPublicAddress = true;
  }
  // Built only now because it needs the parsed level; the errors above go straight to standard
  // error. The server and the fleet agent share this one sink.
  const roomnet::LogSink log = MakeLogSink(logLevel);
  config.log = log;
  // The allocator keeps what messages freed instead of handing it back at once: a client's packets of
  // nil arrays would otherwise cost fresh pages from the system for every message decoded. Memory a
  // closed room held is still handed back (the game service trims then).
  mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
  // Blocks below 1 MiB now come from the heap instead of a mapping of their own, which would go
  // back to the system with every free. Setting either threshold also turns off glibc's own
  // adjusting of them, so the two values stay as given here.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

  // The configuration has to be complete at this point, log sink included, because the server is
  // constructed from it.
  roomnet::Server server(config);
  std::string error;
  if (!server.Start(&error)) {
    log(roomnet::LogLevel::Error, error);
    return 1;
  }
  // The handlers are installed only after Start succeeded, so until then an interrupt simply ends
  // the process. The empty initialiser leaves the flags at zero, without SA_RESTART, so a signal
  // can cut a blocking system call short instead of having it resumed.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // Outside a fleet SIGTERM does the same as SIGINT: both set g_stop, which is handed to Run.
  if (fleet.empty()) {
    sigaction(SIGTERM, &action, nullptr);
    server.Run(g_stop);
    return 0;
  }
  // The system copied the structure when SIGINT was installed, so changing the handler here
  // affects SIGTERM alone. In a fleet SIGINT still sets the stop flag, while SIGTERM only asks for
  // draining.
  action.sa_handler = OnDrainSignal;
  sigaction(SIGTERM, &action, nullptr);
  fleetOptions.log = log;
  // Declared after the server it works on, so it is destroyed before it.
  roomnet::FleetAgent agent(server, fleetOptions);
  // In a fleet the agent's loop is called in place of server.Run, and it gets both flags so that
  // it can tell a stop from a drain.
  agent.Run(g_stop, g_drain);
  return 0;
}
