// The real arena-server as a process: it prints its port, logs each connection, serves a client and
// stops cleanly on SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "roomnet/client/Client.h"

extern char** environ;

namespace {

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), ARENA_BINARY_DIR "/apps/server/arena-server");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    fd_ = out[0];
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(fd_);
  }
  // Reads what the server printed so far.
  const std::string& Output() {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
    return output_;
  }
  bool WaitFor(const std::string& text, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  int Terminate() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    Output();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

TEST(RoomnetServerProcessTest, TheServerServesAClientLogsItAndStopsOnSigterm) {
  ServerProcess server({"--port", "0", "--region-code", "proc"});
  ASSERT_TRUE(server.WaitFor("listening on")) << server.Output();
  std::smatch match;
  const std::string out = server.Output();
  ASSERT_TRUE(std::regex_search(out, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) << out;
  const auto port = static_cast<uint16_t>(std::stoi(match[1]));

  roomnet::ClientSettings settings;
  settings.nickname = "Proc";
  settings.userId = "proc-user";
  roomnet::Client client(settings);
  ASSERT_TRUE(client.ConnectToMaster("127.0.0.1", port));
  auto pump = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      client.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(pump([&] { return client.State() == roomnet::ClientState::ConnectedToMaster; }));
  EXPECT_EQ(client.CurrentRegion(), "proc");
  ASSERT_TRUE(client.CreateRoom("process-room", {}));
  ASSERT_TRUE(pump([&] { return client.InRoom(); }));
  EXPECT_TRUE(server.WaitFor("user \"proc-user\" nickname \"Proc\""));
  EXPECT_TRUE(server.WaitFor("room created \"process-room\""));

  EXPECT_EQ(server.Terminate(), 0);
  EXPECT_NE(server.Output().find("stopped"), std::string::npos) << server.Output();
  struct Listener : roomnet::ClientListener {
    std::optional<roomnet::DisconnectCause> cause;
    void OnDisconnected(roomnet::DisconnectCause c) override { cause = c; }
  } listener;
  client.AddListener(&listener);
  ASSERT_TRUE(pump([&] { return listener.cause.has_value(); }));
  EXPECT_EQ(*listener.cause, roomnet::DisconnectCause::ServerShutdown);
}

TEST(RoomnetServerProcessTest, HelpDescribesTheRoles) {
  ServerProcess help({"--help"});
  EXPECT_TRUE(help.WaitFor("--role"));
  EXPECT_EQ(help.Terminate(), 0);
  EXPECT_NE(help.Output().find("name, master, game"), std::string::npos);
}

}  // namespace
