#pragma once
// A battle royale in the service's offline room, played by the game's network game manager: the match
// scene holds a floor, a zone controller with one pattern of three stages (radius 100 at the origin,
// 50 and 10 at (10, 0, 0)), a drop area 40 wide around (0, 20, 0) that the aircraft crosses from
// x = -60 to x = 60 in 12 seconds (inside from 4 to 8 seconds into the flight) and a character spawn
// area at (0, 0, -30); the player and bot templates carry the battle-royale extension, a body and a
// capsule. A test may change the controller before the match starts.
#include <gtest/gtest.h>

#include <functional>

#include "MatchTestKit.h"
#include "WorldObjectsFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "game/character/BotEntity.h"
#include "game/match/BRCharacterEntityExtra.h"
#include "game/match/BRGameplayManager.h"
#include "game/match/SimpleCubeData.h"
#include "game/match/SimpleLineData.h"
#include "game/match/SimpleSphereData.h"

namespace brtest {

inline constexpr const char* BR_PLAYER = "BRTestCharacter";
inline constexpr const char* BR_BOT = "BRTestBot";

template <typename Character>
engine::GameObject* BuildRoyaleCharacter(engine::World& w, const char* name) {
  engine::GameObject* o = worldtest::BuildBodiedCharacter<Character>(w, name);
  engine::World::ConstructionScope scope(w);
  o->AddComponent<game::BRCharacterEntityExtra>();
  return o;
}

inline game::SimpleSphereData* Circle(engine::World& w, const engine::Vec3& at, float radius) {
  engine::GameObject* o = w.CreateObject("Circle");
  o->transform().SetPosition(at);
  auto* sphere = o->AddComponent<game::SimpleSphereData>();
  sphere->radius = radius;
  return sphere;
}

// Builds the zone controller of the fixture's scene.
inline void BuildZone(engine::World& w, game::BRGameplayManager& zone) {
  zone.waitForPlayersDuration = 2;
  zone.waitForFirstCircleDuration = 3;
  engine::GameObject* area = w.CreateObject("DropArea");
  area->transform().SetPosition({0, 20, 0});
  auto* cube = area->AddComponent<game::SimpleCubeData>();
  cube->size = {40, 1, 40};
  zone.spawnableArea = cube;
  game::BRPattern pattern;
  pattern.circles = {{Circle(w, {0, 0, 0}, 100), 2, 20, 0.05f},
                     {Circle(w, {10, 0, 0}, 50), 2, 4, 0.1f},
                     {Circle(w, {10, 0, 0}, 10), 2, 4, 0.2f}};
  engine::GameObject* route = w.CreateObject("Route");
  route->transform().SetPosition({0, 20, 0});
  auto* line = route->AddComponent<game::SimpleLineData>();
  line->fromPoint = {-60, 0, 0};
  line->toPoint = {60, 0, 0};
  pattern.spawnerMovement = line;
  pattern.spawnerMoveDuration = 12;
  zone.patterns = {pattern};
  zone.characterSpawnAreas = {worldtest::PointArea(w, {0, 0, -30})};
  zone.circleObject = w.CreateObject("ZoneLook");
}

struct RoyaleMatch : ::testing::Test {
  static constexpr double FRAME = 0.02;
  engine::World world;
  engine::WorldScope scope{world};
  chartest::Catalogue cat;
  matchtest::Rules rules;
  matchtest::RecordingGameManager* manager = nullptr;
  std::function<void(engine::World&, game::BRGameplayManager&)> configure;

  void SetUp() override {
    cat = matchtest::PrepareMatchWorld(world, rules);
    net().RegisterTemplate(BR_PLAYER, [](engine::World& w) {
      return BuildRoyaleCharacter<chartest::RecordingCharacter>(w, BR_PLAYER);
    });
    net().RegisterTemplate(BR_BOT,
                           [](engine::World& w) { return BuildRoyaleCharacter<game::BotEntity>(w, BR_BOT); });
    rules.br->overrideCharacterTemplate = engine::TemplateRef<>(BR_PLAYER);
    rules.br->overrideBotTemplate = engine::TemplateRef<>(BR_BOT);
    world.RegisterScene("Menu", [](engine::World& w, std::string&) {
      w.CreateObject("Manager")->AddComponent<matchtest::RecordingGameManager>();
      return true;
    });
    world.RegisterScene("Match", [this](engine::World& w, std::string&) {
      engine::World::ConstructionScope construction(w);
      engine::GameObject* floor = w.CreateObject("Floor");
      floor->transform().SetPosition({0, -0.5f, 0});
      floor->AddComponent<engine::BoxCollider>()->size = {400, 1, 400};
      auto* zone = w.CreateObject("Gameplay")->AddComponent<game::BRGameplayManager>();
      BuildZone(w, *zone);
      if (configure) configure(w, *zone);
      return true;
    });
    world.LoadScene("Menu");
    manager = dynamic_cast<matchtest::RecordingGameManager*>(world.Instance<game::SimpleNetworkManager>());
    ASSERT_NE(manager, nullptr);
    manager->offlineScene.sceneName = "Menu";
    manager->onlineScene.sceneName = "Match";
    Step();
  }

  // Offline play of the battle royale until the player's character has spawned.
  void Play(int bots) {
    rules.br->fillBots = bots;
    manager->maxConnections = static_cast<uint8_t>(bots + 1);
    manager->SetGameRule(rules.br);
    manager->PlayOffline();
    manager->CreateRoom();
    ASSERT_TRUE(StepUntil([&] { return Me() && Me()->isReady(); }, 200));
    ASSERT_NE(Zone(), nullptr);
  }
  game::BRGameplayManager* Zone() { return game::BRGameplayManager::Singleton(); }
  chartest::RecordingCharacter* Me() {
    return dynamic_cast<chartest::RecordingCharacter*>(game::BaseNetworkGameCharacter::Local());
  }
  static game::BRCharacterEntityExtra* Extra(game::CharacterEntity* c) {
    return c ? c->GetComponent<game::BRCharacterEntityExtra>() : nullptr;
  }
  std::vector<game::BotEntity*> Bots() { return matchtest::Bots(world); }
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
  // Steps until the zone is in `state`.
  bool StepUntilState(game::BRState state, int maxFrames = 3000) {
    return StepUntil([&] { return Zone()->currentState() == state; }, maxFrames);
  }
};

}  // namespace brtest
