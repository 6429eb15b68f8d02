/*
 * Drives a room server and its client worlds from one thread, so messages move only when a test
 * steps the cluster. The constructor starts the server and keeps the port it was given, which each
 * new world is then set to use. Connecting, creating and joining all send a request and step
 * everything until the client reports the wanted state.
 */
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/TestServerConfig.h"

namespace nettest {

roomnet::ServerConfig NetCluster::TestConfig() {
  return testsupport::TestServerConfig();
}

NetCluster::NetCluster(roomnet::ServerConfig config) {
  config.log = [this](roomnet::LogLevel, const std::string& line) { serverLog.push_back(line); };
  server_ = std::make_unique<roomnet::Server>(std::move(config));
  std::string error;
  EXPECT_TRUE(server_->Start(&error)) << error;
  port_ = server_->Port();
}

NetCluster::~NetCluster() {
  // Clients first, so that the server sees them leave.
  worlds_.clear();
  server_->Service(0);
  server_.reset();
}

engine::World& NetCluster::AddWorld(const std::string& nickname) {
  // Each world has its own allocation, so references handed to tests stay valid when the vector
  // grows.
  worlds_.push_back(std::make_unique<engine::World>());
  engine::World& w = *worlds_.back();
  auto& net = Net(w);
  net.settings().client.connectTimeoutMs = 2000;
  net.settings().nameServerPort = port_;
  net.SetUserId("user-" + nickname);
  net.SetNickname(nickname);
  return w;
}

void NetCluster::Step() {
  // This pass handles what is already waiting; the one after the worlds picks up what they have
  // just sent, so replies can be ready by the next round.
  server_->Service(0);
  for (auto& w : worlds_) w->Step(FRAME);
  server_->Service(0);
  std::this_thread::sleep_for(std::chrono::microseconds(50));
}

bool NetCluster::StepUntil(const std::function<bool()>& until, int maxFrames) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int i = 0; i < maxFrames; ++i) {
    if (until()) return true;
    Step();
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  // Covers a condition that came true in the very last step.
  return until();
}

engine::World& NetCluster::Connected(const std::string& nickname) {
  engine::World& w = AddWorld(nickname);
  // The ASSERT macros need a function returning void, so a failure is only recorded here and the
  // world is returned regardless.
  EXPECT_TRUE(Net(w).ConnectToMaster("127.0.0.1", port_));
  EXPECT_TRUE(StepUntil([&] {
    return engine::ServiceClient(Net(w)).State() == roomnet::ClientState::ConnectedToMaster;
  })) << nickname
      << " did not connect";
  return w;
}

engine::World& NetCluster::Creator(const std::string& nickname, const std::string& room) {
  engine::World& w = Connected(nickname);
  roomnet::RoomOptions options;
  options.publishUserId = true;
  EXPECT_TRUE(engine::ServiceClient(Net(w)).CreateRoom(room, options));
  EXPECT_TRUE(StepUntil([&] { return engine::ServiceClient(Net(w)).InRoom(); }))
      << nickname << " did not create " << room;
  return w;
}

engine::World& NetCluster::Joiner(const std::string& nickname, const std::string& room) {
  engine::World& w = Connected(nickname);
  EXPECT_TRUE(engine::ServiceClient(Net(w)).JoinRoom(room));
  EXPECT_TRUE(StepUntil([&] { return engine::ServiceClient(Net(w)).InRoom(); }))
      << nickname << " did not join " << room;
  return w;
}

}  // namespace nettest
