// The real arena-server as a process: it prints its port, logs each connection, serves a client and
// stops cleanly on SIGTERM.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "roomnet/client/Client.h"

// POSIX leaves this declaration to the program. posix_spawn takes the environment as an argument,
// and passing this one gives the child the test's own.
extern char** environ;

namespace {

// Runs the server binary as a child and gathers what it prints through pipes whose read ends this
// class owns. A pid_ above zero means a child still to be reaped. Terminate() and Exit() reap it
// and reset pid_; otherwise the destructor kills it, so a failed assertion leaves no server
// running.
class ServerProcess {
 public:
  // With `separateErrors` standard error goes to ErrorOutput() instead of Output().
  explicit ServerProcess(std::vector<std::string> args, bool separateErrors = false) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    int err[2] = {-1, -1};
    if (separateErrors) {
      EXPECT_EQ(pipe(err), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Without separateErrors both streams share one pipe, so Output() holds them in the order they
    // were written.
    posix_spawn_file_actions_adddup2(&actions, separateErrors ? err[1] : out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (separateErrors) posix_spawn_file_actions_addclose(&actions, err[0]);
    // Must come before the pointers are collected below, since inserting moves the strings. The
    // parameter is a copy, so the caller's list stays unchanged.
    args.insert(args.begin(), ARENA_BINARY_DIR "/apps/server/arena-server");
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay untouched until posix_spawn
    // returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the write end. If the parent kept this one open, the pipe
    // would never report end of file.
    close(out[1]);
    fd_ = out[0];
    // Lets Drain() return as soon as the pipe is empty instead of blocking while the server is
    // silent. The flag is on the read end only, so the child's writes still block as usual.
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    if (separateErrors) {
      close(err[1]);
      errFd_ = err[0];
      fcntl(errFd_, F_SETFL, O_NONBLOCK);
    }
  }
  ~ServerProcess() {
    // The check matters beyond saving a call: kill() with -1 would signal every process this user
    // may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so this wait is short; it collects the child so that no zombie
      // remains.
      waitpid(pid_, nullptr, 0);
    }
    close(fd_);
    if (errFd_ >= 0) close(errFd_);
  }
  // Reads what the server printed so far.
  const std::string& Output() { return Drain(fd_, output_); }
  // Without separateErrors errFd_ is -1, the read fails at once and the result is an empty string.
  const std::string& ErrorOutput() { return Drain(errFd_, errors_); }
  // Searches everything printed since the start, so text that arrived before the call counts too.
  // It looks again every 5 ms and gives false once the time is up, even if the process ended
  // earlier.
  bool WaitFor(const std::string& text, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Asks the server to stop and waits without a time limit. Gives its exit code, or -1 if a signal
  // ended it, which tells a handled SIGTERM from a plain kill. Needs a child that has not been
  // reaped yet.
  int Terminate() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // Bytes written before the exit stay in the pipe, so reading after waitpid makes the output
    // complete. Standard error, if separate, is left for ErrorOutput().
    Output();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits for the process to end by itself (at most `timeoutMs`); its exit code, -1 on a signal or timeout.
  int Exit(int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs and its pid once it has ended.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      // pid_ stays set on a timeout, so the destructor still kills and reaps the child.
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    Output();
    if (errFd_ >= 0) ErrorOutput();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Appends until read gives 0 (end of file) or -1 (nothing there now). The returned reference is
  // to the growing string itself, so a later call can change what the caller sees.
  static const std::string& Drain(int fd, std::string& into) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) into.append(buf, static_cast<size_t>(n));
    return into;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int errFd_ = -1;
  std::string output_;
  std::string errors_;
};

// A UDP socket bound to an ephemeral loopback port, held for the test's lifetime.
class HeldPort {
 public:
  // The port is left at 0, so the system picks a free one at bind; getsockname then tells which.
  HeldPort() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { close(fd_); }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Lines start with the date, the time to the millisecond and the zone offset, then the level.
const std::regex LOG_LINE_START(
    R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} [+-]\d{2}:\d{2} (info|warning|error) )");

TEST(RoomnetServerProcessTest, TheServerServesAClientLogsItAndStopsOnSigterm) {
  ServerProcess server({"--port", "0", "--region-code", "proc"});
  ASSERT_TRUE(server.WaitFor("listening on")) << server.Output();
  std::smatch match;
  // A copy, because the match keeps iterators into the string it searched, and a later Output()
  // may grow and move the original.
  const std::string out = server.Output();
  ASSERT_TRUE(std::regex_search(out, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) << out;
  const auto port = static_cast<uint16_t>(std::stoi(match[1]));

  roomnet::ClientSettings settings;
  settings.nickname = "Proc";
  settings.userId = "proc-user";
  roomnet::Client client(settings);
  ASSERT_TRUE(client.ConnectToMaster("127.0.0.1", port));
  // Services the client until done() holds or five seconds pass. The last check after the loop
  // counts a condition met in the final round.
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
  // Nothing has serviced the client since it entered the room, so the listener is in place before
  // the pump below lets it take in the server's goodbye.
  client.AddListener(&listener);
  ASSERT_TRUE(pump([&] { return listener.cause.has_value(); }));
  EXPECT_EQ(*listener.cause, roomnet::DisconnectCause::ServerShutdown);
}

TEST(RoomnetServerProcessTest, AMemberThatStopsReadingIsDroppedAtTheQueuedBytesBoundWithItsCauseLogged) {
  // Far below a full room's snapshot, which the server warns of; the silence timeout is kept out of
  // the way so that only the bound can end the member.
  ServerProcess server(
      {"--port", "0", "--max-queued-bytes-per-peer", "131072", "--client-timeout-ms", "60000"});
  ASSERT_TRUE(server.WaitFor("listening on")) << server.Output();
  // Checked without a further wait, so the warning has to arrive no later than the listening line.
  EXPECT_NE(
      server.Output().find("a client may have 131072 bytes waiting for it, less than a full room's snapshot"),
      std::string::npos)
      << server.Output();
  std::smatch match;
  const std::string out = server.Output();
  ASSERT_TRUE(std::regex_search(out, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) << out;
  const auto port = static_cast<uint16_t>(std::stoi(match[1]));

  auto makeClient = [&](const std::string& name) {
    roomnet::ClientSettings settings;
    settings.nickname = name;
    settings.userId = name;
    return std::make_unique<roomnet::Client>(settings);
  };
  auto host = makeClient("host"), lurker = makeClient("lurker");
  auto pump = [&](auto done, bool withLurker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      host->Service();
      if (withLurker) lurker->Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(host->ConnectToMaster("127.0.0.1", port));
  ASSERT_TRUE(lurker->ConnectToMaster("127.0.0.1", port));
  ASSERT_TRUE(pump(
      [&] {
        return host->State() == roomnet::ClientState::ConnectedToMaster &&
               lurker->State() == roomnet::ClientState::ConnectedToMaster;
      },
      true));
  ASSERT_TRUE(host->CreateRoom("lurked", {}));
  ASSERT_TRUE(pump([&] { return host->InRoom(); }, true));
  ASSERT_TRUE(lurker->JoinRoom("lurked"));
  ASSERT_TRUE(pump([&] { return lurker->InRoom(); }, true));
  // The number the server gave the lurker ties the later drop line to this member and not to the
  // host. It is copied out of the match before Output() is called again.
  const std::string lurkerConnection =
      std::regex_search(server.Output(), match, std::regex("connection (\\d+) from [^ ]+ user \"lurker\""))
          ? match[1].str()
          : "";
  ASSERT_FALSE(lurkerConnection.empty()) << server.Output();

  // The lurker reads no more; 2 KB remote calls at about 100 KB a second pile up for it.
  const std::string payload(2000, 'x');
  // The " (" closes the number: looking for connection 1 must not find connection 12.
  const std::string dropped = "dropped connection " + lurkerConnection + " (";
  // Counting payload alone, 131072 bytes are passed at the 66th call of 2000 bytes, about 1.3 s at
  // one call every 20 ms, so ten seconds leave ample room.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.Output().find(dropped) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    host->SendRpc(999, "RpcChatter", roomnet::RpcTarget::Others, {roomnet::Value(payload)});
    host->Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string log = server.Output();
  const size_t at = log.find(dropped);
  ASSERT_NE(at, std::string::npos) << log;
  // If the line's end has not arrived yet, find gives npos and substr takes all that is left.
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find("does not take in what it is sent"), std::string::npos) << line;
  // The bound ends only the member that stopped reading; the sender keeps its place.
  EXPECT_TRUE(host->InRoom());
}

TEST(RoomnetServerProcessTest, TheCostOfAMemberFromTheCommandLineBoundsWhoIsLetIn) {
  // Two members at 0.4 of a core each fit the budget of 0.85; a third does not.
  ServerProcess server({"--port", "0", "--member-cost-us", "400000", "--cycle-budget", "0.85"});
  ASSERT_TRUE(server.WaitFor("listening on")) << server.Output();
  std::smatch match;
  const std::string out = server.Output();
  ASSERT_TRUE(std::regex_search(out, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) << out;
  const auto port = static_cast<uint16_t>(std::stoi(match[1]));
  // Registers its own address as the listener, so a Member must not move; the vector therefore
  // holds pointers. code stays empty until a join is refused, which makes has_value() the sign of
  // a refusal.
  struct Member : roomnet::ClientListener {
    explicit Member(const std::string& name) : client(Settings(name)) { client.AddListener(this); }
    static roomnet::ClientSettings Settings(const std::string& name) {
      roomnet::ClientSettings s;
      s.nickname = name;
      s.userId = "user-" + name;
      return s;
    }
    void OnJoinRoomFailed(uint16_t c, const std::string&) override { code = c; }
    roomnet::Client client;
    std::optional<uint16_t> code;
  };
  std::vector<std::unique_ptr<Member>> members;
  for (const char* name : {"Ann", "Bob", "Cat"}) members.push_back(std::make_unique<Member>(name));
  auto pump = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // Everyone is serviced in each round, so members already in the room keep answering while
      // another one is awaited.
      for (auto& m : members) m->client.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  for (auto& m : members) ASSERT_TRUE(m->client.ConnectToMaster("127.0.0.1", port));
  ASSERT_TRUE(pump([&] {
    return std::all_of(members.begin(), members.end(),
                       [](auto& m) { return m->client.State() == roomnet::ClientState::ConnectedToMaster; });
  }));
  ASSERT_TRUE(members[0]->client.CreateRoom("costly", {}));
  // Each entry is awaited before the next join, so it is certain that the third member is the one
  // refused.
  ASSERT_TRUE(pump([&] { return members[0]->client.InRoom(); }));
  ASSERT_TRUE(members[1]->client.JoinRoom("costly"));
  ASSERT_TRUE(pump([&] { return members[1]->client.InRoom(); }));
  ASSERT_TRUE(members[2]->client.JoinRoom("costly"));
  ASSERT_TRUE(pump([&] { return members[2]->code.has_value(); }));
  EXPECT_EQ(*members[2]->code, static_cast<uint16_t>(roomnet::RoomError::ServerFull));
  // 3 x 400000 microseconds are 1.2 s of CPU each second, hence 120.0%, and the budget of 0.85 is
  // printed as 85%.
  EXPECT_TRUE(
      server.WaitFor("3 members at 400000 microseconds of CPU a second each (estimated) would cost "
                     "120.0% of a core against a budget of 85%"))
      << server.Output();
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(RoomnetServerProcessTest, HelpDescribesTheRoles) {
  ServerProcess help({"--help"});
  EXPECT_TRUE(help.WaitFor("--role"));
  // It ends by itself; a signal sent while it writes its last lines would make the exit a kill.
  EXPECT_EQ(help.Exit(), 0);
  EXPECT_NE(help.Output().find("name, master, game"), std::string::npos);
}

TEST(RoomnetServerProcessTest, InfoLinesGoToStandardOutputInTheSharedFormat) {
  ServerProcess server({"--port", "0"}, true);
  ASSERT_TRUE(server.WaitFor("listening on")) << server.Output();
  EXPECT_EQ(server.Terminate(), 0);
  // Read after Terminate(), so the last line is whole and the stop message is included.
  std::istringstream lines(server.Output());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_search(line, LOG_LINE_START)) << line;
    ++count;
  }
  EXPECT_GE(count, 2) << server.Output();  // listening, stopped
  EXPECT_EQ(server.ErrorOutput(), "");
}

TEST(RoomnetServerProcessTest, APortInUseIsAnErrorOnStandardErrorWithTheSystemsReason) {
  // Lives to the end of the test, so the port stays taken for as long as the server tries to open
  // it.
  HeldPort held;
  const std::string port = std::to_string(held.port());
  ServerProcess server({"--port", port}, true);
  // Exit() and not Terminate(): the server has to give up by itself, and a signal could hide its
  // own code.
  EXPECT_EQ(server.Exit(), 1);
  const std::string errors = server.ErrorOutput();
  EXPECT_TRUE(std::regex_search(errors, LOG_LINE_START)) << errors;
  EXPECT_NE(errors.find("error cannot open a UDP socket on 127.0.0.1:" + port + ": Address already in use"),
            std::string::npos)
      << errors;
  EXPECT_EQ(server.Output().find("listening on"), std::string::npos) << server.Output();
}

TEST(RoomnetServerProcessTest, LogLevelWarningLeavesOutTheInfoLines) {
  // A port known to be free a moment ago: the server must be reachable to prove it ran.
  uint16_t port = 0;
  {
    HeldPort probe;
    // Chosen beforehand because the line that would report a port picked by the server is an info
    // line, left out at this level. The probe closes at the end of the block and frees the port.
    port = probe.port();
  }
  ServerProcess server({"--port", std::to_string(port), "--log-level", "warning"}, true);
  roomnet::Client client(roomnet::ClientSettings{});
  ASSERT_TRUE(client.ConnectToMaster("127.0.0.1", port));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // With no listening line to wait for, a completed connection is what shows that the server is
  // up.
  while (client.State() != roomnet::ClientState::ConnectedToMaster &&
         std::chrono::steady_clock::now() < deadline) {
    client.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(client.State(), roomnet::ClientState::ConnectedToMaster);
  EXPECT_EQ(server.Terminate(), 0);
  EXPECT_EQ(server.Output(), "");
}

TEST(RoomnetServerProcessTest, CommandLineEdgesExitWithTheGamesCodes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string printed;  // on standard output or standard error
  };
  const std::vector<Case> cases = {
      {{"--version"}, 0, "arena-server " ARENA_VERSION},
      {{"--no-such-option"}, 2, "--no-such-option"},
      {{"--log-level", "loud"}, 2, "--log-level"},
      {{"--role", "name", "--role", "game"}, 2, "needs --master"},
      {{"--member-cost-us", "-5"}, 2, "--member-cost-us"},
      {{"--max-service-lag-ms", "soon"}, 2, "--max-service-lag-ms"},
  };
  for (const Case& c : cases) {
    // One shared pipe, so the expected text is found whichever stream it was printed on.
    ServerProcess server(c.args);
    // The first argument names the failing case, so each case needs at least one.
    EXPECT_EQ(server.Exit(), c.exitCode) << c.args[0];
    EXPECT_NE(server.Output().find(c.printed), std::string::npos) << c.args[0] << ": " << server.Output();
  }
}

}  // namespace
