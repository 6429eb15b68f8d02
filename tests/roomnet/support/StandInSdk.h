#pragma once

// Test support: a stand-in for the Agones SDK sidecar on loopback. It answers the REST calls a game
// server makes (or fails them, or never answers) and records each one with the time it arrived.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace roomnet::testing {

class StandInSdk {
 public:
  enum class Mode { Answer, Fail, Hang };
  struct Call {
    std::string method, path, body;
    std::chrono::steady_clock::time_point at;
  };

  // Listens on 127.0.0.1:port (0: any free port).
  explicit StandInSdk(uint16_t port = 0) {
    server_.Get("/gameserver", [this](const httplib::Request& q, httplib::Response& r) {
      if (Handle(q, r)) r.set_content(Record().dump(), "application/json");
    });
    for (const char* path : {"/ready", "/health", "/allocate", "/shutdown"}) {
      server_.Post(path, [this](const httplib::Request& q, httplib::Response& r) {
        if (Handle(q, r)) r.set_content("{}", "application/json");
      });
    }
    server_.Put("/metadata/label", [this](const httplib::Request& q, httplib::Response& r) {
      if (Handle(q, r)) r.set_content("{}", "application/json");
    });
    if (port == 0) {
      port_ = static_cast<uint16_t>(server_.bind_to_any_port("127.0.0.1"));
    } else if (server_.bind_to_port("127.0.0.1", port)) {
      port_ = port;
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }

  ~StandInSdk() {
    SetMode(Mode::Answer);  // releases hanging handlers
    server_.stop();
    thread_.join();
  }

  uint16_t Port() const { return port_; }

  // A loopback port nothing listens on (for an SDK that is not there, or not yet).
  static uint16_t UnusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }

  void SetMode(Mode mode) {
    {
      std::lock_guard lock(mutex_);
      mode_ = mode;
    }
    changed_.notify_all();
  }

  // The GameServer record's status: its address and named ports.
  void SetEndpoint(const std::string& address, std::vector<std::pair<std::string, int>> ports) {
    std::lock_guard lock(mutex_);
    address_ = address;
    ports_ = std::move(ports);
  }

  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int Count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.path == path; }));
  }
  // The values a label was set to, in order.
  std::vector<std::string> Labels(const std::string& key) const {
    std::vector<std::string> values;
    for (const Call& c : Calls()) {
      if (c.path != "/metadata/label") continue;
      const nlohmann::json body = nlohmann::json::parse(c.body, nullptr, false);
      if (body.is_object() && body.value("key", "") == key) values.push_back(body.value("value", ""));
    }
    return values;
  }
  // The position of the first call to path, or -1.
  int IndexOf(const std::string& path) const {
    const std::vector<Call> calls = Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].path == path) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  nlohmann::json Record() {
    std::lock_guard lock(mutex_);
    nlohmann::json ports = nlohmann::json::array();
    for (const auto& [name, port] : ports_) ports.push_back({{"name", name}, {"port", port}});
    return {{"object_meta",
             {{"name", "arena-game-x7k2p"}, {"namespace", "default"}, {"labels", nlohmann::json::object()}}},
            {"spec", {{"health", {{"disabled", false}, {"period_seconds", 5}, {"failure_threshold", 3}}}}},
            {"status", {{"state", "Scheduled"}, {"address", address_}, {"ports", ports}}}};
  }

  // Records the call; false when it is failed (500) or was held until the stand-in stopped hanging.
  bool Handle(const httplib::Request& q, httplib::Response& r) {
    std::unique_lock lock(mutex_);
    calls_.push_back({q.method, q.path, q.body, std::chrono::steady_clock::now()});
    if (mode_ == Mode::Hang) {
      changed_.wait(lock, [this] { return mode_ != Mode::Hang; });
      r.status = 503;
      return false;
    }
    if (mode_ == Mode::Fail) {
      r.status = 500;
      r.set_content("the SDK server is unwell", "text/plain");
      return false;
    }
    return true;
  }

  httplib::Server server_;
  uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Mode mode_ = Mode::Answer;
  std::string address_ = "127.0.0.1";
  std::vector<std::pair<std::string, int>> ports_;
  std::vector<Call> calls_;
};

}  // namespace roomnet::testing
