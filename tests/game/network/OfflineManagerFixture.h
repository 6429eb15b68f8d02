#pragma once
// A World with the room manager in the service's offline room: the whole room layer without sockets,
// stepped in frames of 0.02 s.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/network/SimpleStartPoint.h"

namespace nettest {

struct OfflineManager : ::testing::Test {
  static constexpr double FRAME = 0.02;
  engine::World world;
  engine::WorldScope scope{world};
  game::SimpleNetworkManager* manager = nullptr;

  void SetUp() override {
    world.RegisterScene("Menu", [](engine::World& w, std::string&) {
      w.CreateObject("Manager")->AddComponent<game::SimpleNetworkManager>();
      return true;
    });
    world.RegisterScene("Match", [](engine::World& w, std::string&) {
      for (float x : {1.f, 2.f, 3.f}) {
        engine::GameObject* p = w.CreateObject("Start");
        p->transform().SetPosition({x, 0, 0});
        p->AddComponent<game::SimpleStartPoint>();
      }
      return true;
    });
    world.LoadScene("Menu");
    manager = world.Instance<game::SimpleNetworkManager>();
    ASSERT_NE(manager, nullptr);
    manager->offlineScene.sceneName = "Menu";
    manager->onlineScene.sceneName = "Match";
  }

  // Offline play with a room of one, the match scene loaded.
  void EnterOfflineRoom() {
    manager->PlayOffline();
    manager->CreateRoom();
    Steps(3);
    ASSERT_TRUE(net().InRoom());
    ASSERT_EQ(world.activeScene(), "Match");
  }
  engine::NetworkService& net() { return manager->net(); }
  void Step() { world.Step(FRAME); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
};

}  // namespace nettest
