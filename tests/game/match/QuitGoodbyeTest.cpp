// Quitting with a connection, on the real room service in this process: the room hears the leave and
// lets the member go at once, and the connection ends with a goodbye too, over a link that loses
// datagrams (which is what loses a goodbye sent as the process ends).
#include <gtest/gtest.h>

#include <chrono>

#include "engine/network/ServiceClient.h"
#include "game/match/ServedLobby.h"

namespace {

class QuitGoodbye : public gametest::ServedLobby {
 protected:
  void SetUp() override {
    pause = std::chrono::milliseconds(1);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    world.RegisterScene("Lobby", [](engine::World& w, std::string&) {
      auto* m = w.CreateObject("Manager")->AddComponent<game::GameNetworkManager>();
      m->offlineScene.sceneName = "Lobby";
      return true;
    });
    ASSERT_NO_FATAL_FAILURE(LoadLobby());
  }
  void ConnectAndEnterARoom() {
    {
      engine::WorldScope scope(world);
      manager->masterAddress = "127.0.0.1";
      manager->masterPort = server->Port();
      manager->ConnectToMaster();
    }
    ASSERT_TRUE(Until([&] { return Net().IsConnectedAndReady(); }, 5));
    {
      engine::WorldScope scope(world);
      manager->CreateWaitingRoom();
    }
    ASSERT_TRUE(Until([&] { return Net().InRoom(); }, 5));
    ASSERT_EQ(server->Stats().playersInRooms, 1u);
  }
};

TEST_F(QuitGoodbye, TheRoomLetsTheMemberGoBeforeTheConnectionEndsEvenOverALossyLink) {
  ConnectAndEnterARoom();
  // Half of what either side sends is lost on the way in.
  roomnet::FaultConfig faults;
  faults.dropRate = 0.5;
  faults.seed = 7;
  engine::ServiceClient(Net()).SetFaults(faults);
  {
    engine::WorldScope scope(world);
    manager->BeginQuit();
  }
  EXPECT_TRUE(manager->isQuitting) << "nothing of leaving loads a scene any more";
  EXPECT_TRUE(manager->Quitting()) << "the room has not answered yet";
  ASSERT_TRUE(Until([&] { return !manager->Quitting(); }, 5)) << "the room never answered the leave";
  EXPECT_EQ(server->Stats().playersInRooms, 0u) << "the room let the member go when it answered";
  EXPECT_FALSE(Net().IsConnected()) << "then the connection ended";
  // Serviced a moment longer, the end of the connection reaches the server too.
  EXPECT_TRUE(Until([&] { return server->Stats().connections == 0; }, 3)) << "the server kept the connection";
  EXPECT_EQ(world.activeScene(), "Lobby");
}

TEST_F(QuitGoodbye, OutsideARoomTheConnectionEndsAtOnceAndOfflineNothingWaits) {
  {
    engine::WorldScope scope(world);
    manager->BeginQuit();
  }
  EXPECT_FALSE(manager->Quitting()) << "not connected: nothing to wait for";

  {
    engine::WorldScope scope(world);
    manager->isQuitting = false;
    manager->masterAddress = "127.0.0.1";
    manager->masterPort = server->Port();
    manager->ConnectToMaster();
  }
  ASSERT_TRUE(Until([&] { return Net().IsConnectedAndReady(); }, 5));
  {
    engine::WorldScope scope(world);
    manager->BeginQuit();
  }
  EXPECT_FALSE(manager->Quitting()) << "no room to answer";
  EXPECT_FALSE(Net().IsConnected());
  EXPECT_TRUE(Until([&] { return server->Stats().connections == 0; }, 3));
}

}  // namespace
