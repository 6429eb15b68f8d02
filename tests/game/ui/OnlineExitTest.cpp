// Leaving an online match from its screen, on the real room service in this process: the room manager
// came from the lobby scene (its offline scene), yet BACK TO MENU leads to the menu, as it does offline,
// and says goodbye to the room on the way. A waiting room left in the lobby stays in the lobby.
#include <gtest/gtest.h>

#include "engine/network/ServiceClient.h"
#include "game/match/ServedLobby.h"
#include "game/ui/UIGameplay.h"

namespace {

class OnlineExit : public gametest::ServedLobby {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // The build's first scene is the menu; the lobby brings the room manager.
    world.RegisterScene("Menu", [](engine::World& w, std::string&) {
      w.CreateObject("MenuScreen");
      return true;
    });
    world.RegisterScene("Lobby", [](engine::World& w, std::string&) {
      auto* m = w.CreateObject("Manager")->AddComponent<game::GameNetworkManager>();
      m->offlineScene.sceneName = "Lobby";
      m->onlineScene.sceneName = "Match";
      return true;
    });
    world.RegisterScene("Match", [](engine::World& w, std::string&) {
      w.CreateObject("GameplayHud")->AddComponent<game::UIGameplay>();
      return true;
    });
    world.SetBuildOrder({"Menu", "Lobby", "Match"});
    ASSERT_NO_FATAL_FAILURE(LoadLobby());
    engine::WorldScope scope(world);
    manager->masterAddress = "127.0.0.1";
    manager->masterPort = server->Port();
    manager->ConnectToMaster();
    ASSERT_TRUE(Until([&] { return Net().IsConnectedAndReady(); }));
  }

  uint64_t PlayersInRooms() { return server->Stats().playersInRooms; }
};

TEST_F(OnlineExit, BackToMenuFromAnOnlineMatchLeadsToTheMenuAndLeavesTheRoom) {
  {
    engine::WorldScope scope(world);
    manager->CreateRoom();
  }
  ASSERT_TRUE(Until([&] { return Net().InRoom() && world.activeScene() == "Match"; }));
  ASSERT_EQ(PlayersInRooms(), 1u);
  auto* hud = world.FindObjectOfType<game::UIGameplay>();
  ASSERT_NE(hud, nullptr);
  {
    engine::WorldScope scope(world);
    hud->ExitGame();
  }
  ASSERT_TRUE(Until([&] { return world.activeScene() == "Menu"; })) << "at " << world.activeScene();
  EXPECT_NE(world.Find("MenuScreen"), nullptr);
  // The room answered the leave before the connection ended: the member is gone at once, not after a
  // silence, and so is the connection.
  EXPECT_EQ(PlayersInRooms(), 0u) << "the room still holds the member";
  EXPECT_TRUE(Until([&] { return !Net().IsConnected(); }, 1)) << "the menu plays offline";
  EXPECT_TRUE(Until([&] { return server->Stats().connections == 0; }, 2));
  EXPECT_EQ(world.activeScene(), "Menu");
}

TEST_F(OnlineExit, ALeaveTheRoomNeverAnswersStillReachesTheMenuSoon) {
  {
    engine::WorldScope scope(world);
    manager->CreateRoom();
  }
  ASSERT_TRUE(Until([&] { return Net().InRoom() && world.activeScene() == "Match"; }));
  // From now on nothing the server sends arrives.
  roomnet::FaultConfig deaf;
  deaf.dropRate = 1.0;
  engine::ServiceClient(Net()).SetFaults(deaf);
  {
    engine::WorldScope scope(world);
    world.FindObjectOfType<game::UIGameplay>()->ExitGame();
  }
  const double asked = world.time().unscaledTime();
  ASSERT_TRUE(Until([&] { return world.activeScene() == "Menu"; })) << "at " << world.activeScene();
  EXPECT_NEAR(world.time().unscaledTime() - asked, game::BaseNetworkGameManager::LEAVE_ANSWER_WAIT, 0.1)
      << "the menu comes once the wait for the answer is over";
  EXPECT_FALSE(Net().IsConnected());
}

TEST_F(OnlineExit, AWaitingRoomLeftInTheLobbyStaysInTheLobby) {
  {
    engine::WorldScope scope(world);
    manager->CreateWaitingRoom();
  }
  ASSERT_TRUE(Until([&] { return Net().InRoom(); }));
  ASSERT_EQ(world.activeScene(), "Lobby");
  {
    engine::WorldScope scope(world);
    manager->LeaveRoom();
  }
  ASSERT_TRUE(Until([&] { return !Net().InRoom() && Net().IsConnectedAndReady(); }));
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(world.activeScene(), "Lobby");
  EXPECT_TRUE(Net().IsConnected());
}

}  // namespace
