// The real arena-server as a fleet game server: a process beside a stand-in Agones SDK and a master in
// this test. SIGTERM drains it: the running match goes on to its end, no new room goes there, and only
// then does it call Shutdown and exit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "roomnet/client/Client.h"
#include "roomnet/server/Server.h"
#include "roomnet/support/StandInSdk.h"

extern char** environ;

namespace {

constexpr const char* SECRET = "fleet-process-secret";

// Owns one child and the read end of its output pipe. A positive pid_ means a child not yet
// reaped.
class GameServerProcess {
 public:
  // Both vectors are taken by value because argv and envp point into their strings, which must
  // stay put until the spawn call returns. Standard output and standard error share one pipe, so a
  // message is found whichever the server writes to.
  GameServerProcess(std::vector<std::string> args, std::vector<std::string> env) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Becomes argv[0], which serves as the path to execute too; posix_spawn does not search PATH.
    args.insert(args.begin(), ARENA_BINARY_DIR "/apps/server/arena-server");
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The child holds its own copy of the write end. With this one closed, reads can reach end of
    // file once the child is gone.
    close(out[1]);
    fd_ = out[0];
    // Without this, Output() would block on an empty pipe while the child runs, and the master
    // would no longer be serviced.
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  // Runs on an early return from a failed ASSERT too, so a server still running is killed and
  // reaped.
  ~GameServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(fd_);
  }
  // Takes whatever is waiting in the pipe and returns everything read so far. The reference is to
  // the growing buffer, so a later call may invalidate iterators into it.
  const std::string& Output() {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
    return output_;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The exit status once it has exited, or nothing while it runs.
  std::optional<int> Exited() {
    // A child can be reaped only once, so later calls answer from the stored status. The pump loop
    // relies on this: it evaluates its condition again after it has held.
    if (pid_ <= 0) return status_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    // Keeps the destructor from signalling a process id the system may have given to another
    // process.
    pid_ = -1;
    // An exit with code 0 gives 0, while death by a signal gives -1, so an unhandled SIGTERM
    // cannot pass for an orderly stop.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
  std::optional<int> status_;
};

struct Events : roomnet::ClientListener {
  bool createFailed = false;
  uint16_t failCode = 0;
  void OnCreateRoomFailed(uint16_t code, const std::string&) override {
    createFailed = true;
    failCode = code;
  }
};

TEST(RoomnetFleetProcessTest, SigtermDrainsTheGameServerLetsTheMatchEndThenShutsDown) {
  roomnet::testing::StandInSdk sdk;
  roomnet::ServerConfig masterConfig;
  masterConfig.port = 0;
  masterConfig.nameServer = false;
  masterConfig.gameServer = false;
  masterConfig.gameServerSecret = SECRET;
  masterConfig.flushIntervalMs = 0;
  masterConfig.lobbyUpdateIntervalMs = 0;
  std::vector<std::string> masterLogs;
  // Captures masterLogs by reference; the vector is declared before the master and so outlives it.
  masterConfig.log = [&](roomnet::LogLevel, const std::string& line) { masterLogs.push_back(line); };
  roomnet::Server master(masterConfig);
  std::string error;
  ASSERT_TRUE(master.Start(&error)) << error;

  GameServerProcess game({"--role", "game", "--fleet", "agones", "--port", "0", "--master",
                          "127.0.0.1:" + std::to_string(master.Port()), "--fleet-health-interval-ms", "200",
                          "--fleet-drain-grace-s", "60"},
                         {std::string("ARENA_GAME_SERVER_SECRET=") + SECRET,
                          "AGONES_SDK_HTTP_PORT=" + std::to_string(sdk.Port())});

  std::vector<roomnet::Client*> clients;
  // Services the master and every client listed at that moment, about once a millisecond, until
  // the condition holds or time runs out. The condition is tested once more at the end, so it must
  // bear being called again after success.
  auto pump = [&](const std::function<bool()>& done, int ms = 8000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      master.Service(0);
      for (roomnet::Client* c : clients) c->Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  auto masterLogged = [&](const std::string& text) {
    for (const std::string& l : masterLogs) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  };

  // The record tells the server the port it is reached at: here the one it bound.
  std::smatch match;
  ASSERT_TRUE(pump([&] {
    const std::string& out = game.Output();
    return std::regex_search(out, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"));
  })) << game.Output();
  const int gamePort = std::stoi(match[1]);
  sdk.SetEndpoint("127.0.0.1", {{"game", gamePort}});
  ASSERT_TRUE(pump([&] { return sdk.Count("/ready") == 1; })) << game.Output();
  EXPECT_TRUE(masterLogged("serving \"127.0.0.1\":" + std::to_string(gamePort)));

  auto settings = [](const char* name) {
    roomnet::ClientSettings s;
    s.nickname = name;
    s.userId = std::string("user-") + name;
    return s;
  };
  roomnet::Client player(settings("Player"));
  clients.push_back(&player);
  ASSERT_TRUE(player.ConnectToMaster("127.0.0.1", master.Port()));
  ASSERT_TRUE(pump([&] { return player.State() == roomnet::ClientState::ConnectedToMaster; }));
  ASSERT_TRUE(player.CreateRoom("fleet-match", {}));
  ASSERT_TRUE(pump([&] { return player.InRoom(); })) << game.Output();
  ASSERT_TRUE(pump([&] { return sdk.Count("/allocate") == 1; })) << "the first room allocates it";

  game.Signal(SIGTERM);
  ASSERT_TRUE(pump([&] { return masterLogged("is draining; no new rooms go there"); })) << game.Output();
  // Created only after the master has logged the drain; an earlier request could race the signal
  // and still be given a room.
  roomnet::Client late(settings("Late"));
  Events lateEvents;
  late.AddListener(&lateEvents);
  clients.push_back(&late);
  ASSERT_TRUE(late.ConnectToMaster("127.0.0.1", master.Port()));
  ASSERT_TRUE(pump([&] { return late.State() == roomnet::ClientState::ConnectedToMaster; }));
  ASSERT_TRUE(late.CreateRoom("too-late", {}));
  ASSERT_TRUE(pump([&] { return lateEvents.createFailed; }));
  EXPECT_EQ(lateEvents.failCode, static_cast<uint16_t>(roomnet::RoomError::NoGameServer));

  // The match runs on while it lasts.
  pump([] { return false; }, 600);
  // The pump above has a condition that never holds, so it serves as a 600 ms pause that keeps the
  // master and the player serviced.
  EXPECT_TRUE(player.InRoom());
  EXPECT_EQ(sdk.Count("/shutdown"), 0);
  EXPECT_FALSE(game.Exited().has_value()) << game.Output();

  // The only player leaves, which ends the match the drain was waiting for.
  player.LeaveRoom();
  ASSERT_TRUE(pump([&] { return game.Exited().has_value(); })) << game.Output();
  EXPECT_EQ(*game.Exited(), 0) << game.Output();
  EXPECT_EQ(sdk.Count("/shutdown"), 1);
  EXPECT_GT(sdk.Count("/health"), 0);
  // Text written just before the exit stays in the pipe, so the closing lines can still be read
  // here.
  const std::string out = game.Output();
  EXPECT_NE(out.find("fleet: draining (the fleet asked it to stop)"), std::string::npos) << out;
  EXPECT_NE(out.find("fleet: Shutdown accepted; stopping"), std::string::npos) << out;
}

TEST(RoomnetFleetProcessTest, FleetModeNeedsTheGameRoleAndAPortInTheEnvironment) {
  struct Case {
    std::vector<std::string> args, env;
    const char* message;
  };
  // The second case supplies role, master and secret, leaving the port as the thing to reject;
  // "93x8" starts with digits, so a parser that stopped at the first other character would take it
  // as 93.
  const std::vector<Case> cases = {
      {{"--role", "master", "--fleet", "agones"}, {}, "--fleet needs the game role"},
      {{"--role", "game", "--fleet", "agones", "--master", "127.0.0.1:5056"},
       {std::string("ARENA_GAME_SERVER_SECRET=") + SECRET, "AGONES_SDK_HTTP_PORT=93x8"},
       "AGONES_SDK_HTTP_PORT is not a port"},
      {{"--fleet", "kubernetes"}, {}, "--fleet"},
  };
  for (const Case& c : cases) {
    GameServerProcess p(c.args, c.env);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // No master runs here, so polling for the exit is enough; a server that wrongly kept running
    // fails the check below after 5 s.
    while (!p.Exited() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(p.Exited().has_value()) << c.message;
    EXPECT_NE(*p.Exited(), 0) << c.message;
    EXPECT_NE(p.Output().find(c.message), std::string::npos) << p.Output();
  }
}

}  // namespace
