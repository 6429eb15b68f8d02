#pragma once
// A client World on the real room service in this process: the server starts, the test registers its
// scenes, then LoadLobby loads the one that brings the room manager (a GameNetworkManager). Step
// services the server around each frame, pausing a little so the datagrams between them move.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/match/GameNetworkManager.h"
#include "roomnet/server/Server.h"
#include "support/StepUntil.h"
#include "support/TestServerConfig.h"

namespace gametest {

class ServedLobby : public ::testing::Test {
 protected:
  static constexpr double FRAME = 0.02;
  std::unique_ptr<roomnet::Server> server;
  engine::World world;
  game::GameNetworkManager* manager = nullptr;
  std::chrono::microseconds pause{50};

  void StartServer() {
    server = std::make_unique<roomnet::Server>(testsupport::QuietTestServerConfig());
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
  }
  void LoadLobby() {
    engine::WorldScope scope(world);
    ASSERT_TRUE(world.LoadScene("Lobby"));
    manager = dynamic_cast<game::GameNetworkManager*>(world.Instance<game::SimpleNetworkManager>());
    ASSERT_NE(manager, nullptr);
  }

  engine::NetworkService& Net() { return engine::NetworkService::Get(world); }
  void Step() {
    server->Service(0);
    world.Step(FRAME);
    server->Service(0);
    std::this_thread::sleep_for(pause);
  }
  bool Until(const std::function<bool()>& f, double seconds = 5) {
    return testsupport::StepUntil([this] { Step(); }, f, seconds);
  }
};

}  // namespace gametest
