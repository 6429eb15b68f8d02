// The real arena binary as bot-driven players of a real arena-server process: two bots play a match of
// every mode through the server and report the same final table and winner, and an unusable address,
// an unreachable server or an unknown map is a clear error with its own exit code.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child process whose standard output and error go to files; killed if the test ends first.
class Process {
 public:
  Process(std::vector<std::string> args, const fs::path& out, const fs::path& err) : out_(out), err_(err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0) << args[0];
    posix_spawn_file_actions_destroy(&actions);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }
  std::string Log() const { return Out() + Err(); }
  // Waits until standard output or error holds `text` (false after `seconds` or once the process ended).
  bool WaitFor(const std::string& text, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || Ended())
        return Log().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // The exit code once it ends by itself within `seconds`; -1 on a signal or a timeout.
  int Exit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!Ended()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  bool Ended() {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, &status_, WNOHANG) == 0) return false;
    pid_ = -1;
    return true;
  }
  pid_t pid_ = -1;
  int status_ = 0;
  fs::path out_, err_;
};

class NetworkBotProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("arena-netbot-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // arena-server on an ephemeral loopback port; the port it listens on.
  uint16_t StartServer() {
    server_ = std::make_unique<Process>(
        std::vector<std::string>{ARENA_BINARY_DIR "/apps/server/arena-server", "--port", "0"},
        dir_ / "server.out", dir_ / "server.err");
    if (!server_->WaitFor("listening on", 10)) {
      ADD_FAILURE() << "arena-server did not start:\n" << server_->Log();
      return 0;
    }
    std::smatch match;
    const std::string log = server_->Log();
    if (!std::regex_search(log, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) {
      ADD_FAILURE() << log;
      return 0;
    }
    return static_cast<uint16_t>(std::stoi(match[1]));
  }

  // The arena binary with `args` and a profile of its own called `name`.
  std::unique_ptr<Process> Arena(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), {ARENA_BINARY_DIR "/apps/arena/arena", "--data-dir", (dir_ / name).string()});
    return std::make_unique<Process>(std::move(args), dir_ / (name + ".out"), dir_ / (name + ".err"));
  }

  fs::path dir_;
  std::unique_ptr<Process> server_;
};

struct ServerMode {
  const char* map;
  const char* rule;
  int bots;
  int seconds;  // the room's match time (0: the rule's own end, the battle royale's last one standing)
};

class NetworkBotModes : public NetworkBotProcess, public ::testing::WithParamInterface<ServerMode> {};

TEST_P(NetworkBotModes, TwoBotsPlayTheMatchThroughTheServerAndReportTheSameTable) {
  const ServerMode& mode = GetParam();
  const uint16_t port = StartServer();
  ASSERT_NE(port, 0);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // The first bot creates the room with its match; the second joins it by its title and plays the
  // room's own map and rule.
  std::vector<std::string> hostArgs = {
      "--headless", "--seed", "3",      "--connect", address,   "--bot",  "--room",
      "Duel",       "--map",  mode.map, "--rule",    mode.rule, "--bots", std::to_string(mode.bots),
      "--json"};
  if (mode.seconds > 0) hostArgs.insert(hostArgs.end(), {"--seconds", std::to_string(mode.seconds)});
  auto host = Arena("host", hostArgs);
  ASSERT_TRUE(host->WaitFor("in room \"Duel\"", 30)) << host->Err();
  auto guest = Arena(
      "guest", {"--headless", "--seed", "4", "--connect", address, "--bot", "--room", "Duel", "--json"});
  const int guestExit = guest->Exit(240), hostExit = host->Exit(60);
  ASSERT_EQ(hostExit, 0) << host->Err();
  ASSERT_EQ(guestExit, 0) << guest->Err();
  EXPECT_NE(guest->Err().find("joining room \"Duel\""), std::string::npos) << guest->Err();

  nlohmann::json onHost, onGuest;
  ASSERT_NO_THROW(onHost = nlohmann::json::parse(host->Out())) << host->Out();
  ASSERT_NO_THROW(onGuest = nlohmann::json::parse(guest->Out())) << guest->Out();
  for (const auto* result : {&onHost, &onGuest}) {
    EXPECT_EQ((*result)["map"], mode.map);
    EXPECT_EQ((*result)["rule"], mode.rule);
    EXPECT_TRUE((*result)["ended"].get<bool>()) << "the room's match ends by its rule for every member";
  }
  EXPECT_EQ(onHost["scores"], onGuest["scores"]);
  EXPECT_EQ(onHost["winner"], onGuest["winner"]);
  // Two players and the room's bots, each once, ranked from 1.
  const auto& scores = onHost["scores"];
  ASSERT_EQ(scores.size(), static_cast<size_t>(mode.bots + 2)) << scores.dump(2);
  int players = 0;
  int teamKills[3] = {0, 0, 0};
  for (size_t i = 0; i < scores.size(); ++i) {
    EXPECT_EQ(scores[i]["rank"], static_cast<int>(i + 1));
    players += scores[i]["bot"].get<bool>() ? 0 : 1;
    teamKills[scores[i]["team"].get<int>() % 3] += scores[i]["kills"].get<int>();
    if (i > 0) {
      EXPECT_GE(scores[i - 1]["score"].get<int>(), scores[i]["score"].get<int>());
    }
  }
  EXPECT_EQ(players, 2) << scores.dump(2);
  EXPECT_NE(scores[0]["name"], scores[1]["name"]);
  const std::string winner = onHost["winner"];
  if (std::string(mode.rule) == "TeamDeathMatch") {
    // The team with more kills wins (equal kills: the score decides, or it is a draw).
    if (teamKills[1] != teamKills[2]) {
      EXPECT_EQ(winner, teamKills[1] > teamKills[2] ? "Team A" : "Team B") << scores.dump(2);
    } else {
      EXPECT_TRUE(winner == "Team A" || winner == "Team B" || winner == "draw") << winner;
    }
  } else if (std::string(mode.rule) == "BattleRoyale") {
    // The last one standing: it never died, and the other did.
    EXPECT_FALSE(winner.empty());
    for (const auto& row : scores)
      EXPECT_EQ(row["deaths"].get<int>() == 0, row["name"] == winner) << scores.dump(2);
  } else if (scores[0]["score"] == scores[1]["score"]) {
    // A short match nobody scored in (or a tie at the top) has no winner.
    EXPECT_EQ(winner, "draw") << scores.dump(2);
  } else {
    EXPECT_EQ(winner, scores[0]["name"]);
  }
}

// Short matches by time; a battle royale of the two players alone ends when one of them falls.
INSTANTIATE_TEST_SUITE_P(Modes, NetworkBotModes,
                         ::testing::Values(ServerMode{"Arena01", "DeathMatch", 1, 8},
                                           ServerMode{"Team01", "TeamDeathMatch", 2, 10},
                                           ServerMode{"BRMap01", "BattleRoyale", 0, 0}),
                         [](const auto& info) { return std::string(info.param.rule); });

TEST_F(NetworkBotProcess, UnusableInputIsRefusedBeforeAnythingIsSent) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--headless", "--connect", "localhost", "--bot"}, "expected HOST:PORT"},
      {{"--headless", "--connect", "127.0.0.1:70000", "--bot"}, "is not a number from 1 to 65535"},
      {{"--headless", "--bot"}, "add --headless and --connect HOST:PORT"},
      {{"--headless", "--room", "Duel"}, "--room"},
      {{"--headless", "--map", "Arena01"}, "--map belongs to a match"},
      {{"--headless", "--connect", "127.0.0.1:9", "--bot", "--map", "Nowhere"}, "no map \"Nowhere\""},
      {{"--headless", "--connect", "127.0.0.1:9", "--bot", "--map", "Arena01", "--rule", "BattleRoyale"},
       "does not offer the rule \"BattleRoyale\""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].says);
    auto run = Arena("bad" + std::to_string(i), cases[i].args);
    EXPECT_EQ(run->Exit(20), 2) << run->Err();
    EXPECT_NE(run->Err().find(cases[i].says), std::string::npos) << run->Err();
    EXPECT_EQ(run->Err().find("connecting to"), std::string::npos) << "nothing goes over the wire";
    EXPECT_TRUE(run->Out().empty()) << run->Out();
  }
}

TEST_F(NetworkBotProcess, AServerThatDoesNotAnswerIsAFailureNamingTheAddress) {
  // A UDP port held open by nobody that speaks the service: the connection attempt times out.
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  auto run = Arena("lonely", {"--headless", "--connect", where, "--bot", "--json"});
  EXPECT_EQ(run->Exit(40), 1) << run->Err();
  close(fd);
  EXPECT_NE(run->Err().find("could not reach arena-server at " + where), std::string::npos) << run->Err();
  EXPECT_TRUE(run->Out().empty()) << "no table for a match never played: " << run->Out();
}

TEST_F(NetworkBotProcess, ALoadRunPlaysEveryMatchToItsEndAndReportsWhatTheServerCarried) {
  const uint16_t port = StartServer();
  ASSERT_NE(port, 0);
  auto run =
      std::make_unique<Process>(std::vector<std::string>{ARENA_BINARY_DIR "/apps/load/arena-load", "--server",
                                                         "127.0.0.1:" + std::to_string(port), "--clients",
                                                         "4", "--rooms", "2", "--seconds", "6", "--json"},
                                dir_ / "load.out", dir_ / "load.err");
  ASSERT_EQ(run->Exit(90), 0) << run->Err() << run->Out();
  nlohmann::json report;
  ASSERT_NO_THROW(report = nlohmann::json::parse(run->Out())) << run->Out();
  EXPECT_TRUE(report["allFinished"].get<bool>()) << report.dump(2);
  EXPECT_EQ(report["roomsFinished"], 2);
  EXPECT_TRUE(report["failures"].empty()) << report.dump(2);
  EXPECT_GT(report["relayMessagesPerSecond"].get<double>(), 0);
  EXPECT_GT(report["roundTripMs"]["samples"].get<int>(), 0);
  EXPECT_GT(report["bytesPerSecondPerPlayer"]["down"].get<double>(), 0);
  EXPECT_GT(report["bytesPerSecondPerPlayer"]["up"].get<double>(), 0);
  // The server runs here, so its CPU time is known (found by its port).
  ASSERT_FALSE(report["serverCpuPerPlayer"].is_null()) << report.dump(2);
  EXPECT_GE(report["serverCpuPerPlayer"].get<double>(), 0);
}

TEST_F(NetworkBotProcess, ALoadRunRefusesMoreRoomsThanClientsAndABadAddress) {
  auto tooMany =
      std::make_unique<Process>(std::vector<std::string>{ARENA_BINARY_DIR "/apps/load/arena-load", "--server",
                                                         "127.0.0.1:9", "--clients", "2", "--rooms", "3"},
                                dir_ / "many.out", dir_ / "many.err");
  EXPECT_EQ(tooMany->Exit(20), 2) << tooMany->Err();
  EXPECT_NE(tooMany->Err().find("3 rooms need at least 3 clients"), std::string::npos) << tooMany->Err();
  auto badAddress = std::make_unique<Process>(
      std::vector<std::string>{ARENA_BINARY_DIR "/apps/load/arena-load", "--server", "nowhere"},
      dir_ / "bad.out", dir_ / "bad.err");
  EXPECT_EQ(badAddress->Exit(20), 2) << badAddress->Err();
  EXPECT_NE(badAddress->Err().find("expected HOST:PORT"), std::string::npos) << badAddress->Err();
}

}  // namespace
