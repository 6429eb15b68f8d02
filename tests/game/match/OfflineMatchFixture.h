#pragma once
// A match in the service's offline room, played by the game's network game manager: the menu scene
// holds the manager, the match scene a gameplay manager and three start points; the catalogue offers
// the test rules, bots and characters.
#include <gtest/gtest.h>

#include <functional>

#include "MatchTestKit.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/match/GameplayManager.h"
#include "game/network/SimpleStartPoint.h"

namespace matchtest {

struct OfflineMatch : ::testing::Test {
  static constexpr double FRAME = 0.02;
  engine::World world;
  engine::WorldScope scope{world};
  chartest::Catalogue cat;
  Rules rules;
  RecordingGameManager* manager = nullptr;

  void SetUp() override {
    cat = PrepareMatchWorld(world, rules);
    world.RegisterScene("Menu", [](engine::World& w, std::string&) {
      w.CreateObject("Manager")->AddComponent<RecordingGameManager>();
      return true;
    });
    world.RegisterScene("Match", [](engine::World& w, std::string&) {
      w.CreateObject("Gameplay")->AddComponent<game::GameplayManager>();
      for (float x : {4.f, 8.f, 12.f}) {
        engine::GameObject* p = w.CreateObject("Start");
        p->transform().SetPosition({x, 0, 0});
        p->AddComponent<game::SimpleStartPoint>();
      }
      return true;
    });
    world.LoadScene("Menu");
    manager = dynamic_cast<RecordingGameManager*>(world.Instance<game::SimpleNetworkManager>());
    ASSERT_NE(manager, nullptr);
    manager->offlineScene.sceneName = "Menu";
    manager->onlineScene.sceneName = "Match";
    Step();  // the catalogue indexes its records
  }

  // Offline play of the rule, until the local player's character has spawned.
  void Play(game::BaseNetworkGameRule* rule) {
    manager->SetGameRule(rule);
    manager->PlayOffline();
    manager->CreateRoom();
    for (int i = 0; i < 200 && !(LocalCharacter() && LocalCharacter()->isReady()); ++i) Step();
    ASSERT_NE(LocalCharacter(), nullptr);
    ASSERT_TRUE(LocalCharacter()->isReady());
  }
  chartest::RecordingCharacter* LocalCharacter() {
    return dynamic_cast<chartest::RecordingCharacter*>(game::BaseNetworkGameCharacter::Local());
  }
  engine::NetworkService& net() { return engine::NetworkService::Get(world); }
  void Step() { world.Step(FRAME); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  bool StepUntil(const std::function<bool()>& until, int maxFrames) {
    for (int i = 0; i < maxFrames && !until(); ++i) Step();
    return until();
  }
  void StepSeconds(double seconds) { Steps(static_cast<int>(seconds / FRAME + 0.5)); }
};

}  // namespace matchtest
