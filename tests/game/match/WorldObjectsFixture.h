#pragma once
// A match in the service's offline room for the world's loose objects: the room manager is the
// character tests' network game manager double, the match scene holds a gameplay manager configured by
// the test before it wakes, characters and bots carry a body and a capsule so the physics reports their
// contacts, and pickups, power-ups and their spawn areas are built in code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/character/CharacterMatchFixture.h"
#include "game/match/GameplayManager.h"
#include "game/match/PickupEntity.h"
#include "game/match/PowerUpEntity.h"
#include "game/match/SpawnArea.h"

namespace worldtest {

inline constexpr const char* PLAYER = "WorldCharacter";
inline constexpr const char* BOT = "WorldBot";

// A character template with a body that does not fall and a capsule the triggers can see.
template <typename Character>
engine::GameObject* BuildBodiedCharacter(engine::World& w, const char* name) {
  engine::GameObject* o = chartest::BuildCharacter<Character>(w, name);
  engine::World::ConstructionScope scope(w);
  auto* body = o->AddComponent<engine::Rigidbody>();
  body->useGravity = false;
  body->SetFreezeRotation(true);
  o->AddComponent<engine::CapsuleCollider>();
  return o;
}

struct WorldMatch : ::testing::Test {
  static constexpr double FRAME = 0.02;
  engine::World world;
  engine::WorldScope scope{world};
  chartest::Catalogue cat;
  chartest::TestGameManager* manager = nullptr;
  game::GameplayManager* gameplay = nullptr;
  game::MonetizationManager* money = nullptr;
  std::function<void(engine::World&, game::GameplayManager&)> configure;

  void SetUp() override {
    {
      engine::World::ConstructionScope construction(world);
      money = world.CreateObject("Monetization")->AddComponent<game::MonetizationManager>();
      money->currencies = {{"GOLD", 0, "Gold", "G"}};
    }
    cat = chartest::PrepareWorld(world);
    net().RegisterTemplate(PLAYER, [](engine::World& w) {
      return BuildBodiedCharacter<chartest::RecordingCharacter>(w, PLAYER);
    });
    net().RegisterTemplate(BOT,
                           [](engine::World& w) { return BuildBodiedCharacter<chartest::TestBot>(w, BOT); });
    world.RegisterScene("Menu", [](engine::World& w, std::string&) {
      w.CreateObject("Manager")->AddComponent<chartest::TestGameManager>();
      return true;
    });
    world.RegisterScene("Match", [this](engine::World& w, std::string&) {
      engine::World::ConstructionScope construction(w);
      auto* g = w.CreateObject("Gameplay")->AddComponent<game::GameplayManager>();
      if (configure) configure(w, *g);
      return true;
    });
    world.LoadScene("Menu");
    manager = dynamic_cast<chartest::TestGameManager*>(world.Instance<game::SimpleNetworkManager>());
    ASSERT_NE(manager, nullptr);
    manager->offlineScene.sceneName = "Menu";
    manager->onlineScene.sceneName = "Match";
  }

  // Enters the offline room; the match scene's gameplay manager is configured first.
  void Play() {
    manager->PlayOffline();
    manager->CreateRoom();
    Steps(3);
    ASSERT_TRUE(net().InRoom());
    gameplay = game::GameplayManager::Singleton();
    ASSERT_NE(gameplay, nullptr);
  }

  void Step() { world.Step(FRAME); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  void StepSeconds(double seconds) { Steps(static_cast<int>(seconds / FRAME + 0.5)); }
  engine::NetworkService& net() { return engine::NetworkService::Get(world); }

  // A spawned character of this client (the local player's) or a bot of the room, with the gun, no
  // longer invincible, at `at`.
  template <typename Character = game::CharacterEntity>
  Character* Spawn(const engine::Vec3& at, bool bot = false) {
    engine::GameObject* o = bot ? net().InstantiateRoomObject(BOT, {0, 0, 0}, engine::Quat(1, 0, 0, 0))
                                : net().Instantiate(PLAYER, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    auto* c = o->GetComponent<Character>();
    c->CmdInit(cat.headA->GetHashId(), cat.bodyB->GetHashId(), {cat.gun->GetHashId()}, {}, "");
    Steps(40);
    c->SetIsInvincible(false);
    MoveTo(*c, at);
    return c;
  }
  // Teleports the character; the physics sees it there from the next step on.
  void MoveTo(game::CharacterEntity& c, const engine::Vec3& at) {
    c.transform().SetPosition(at);
    Steps(2);
  }
};

// A spawn area of one point.
inline game::SpawnArea* PointArea(engine::World& w, const engine::Vec3& at) {
  engine::GameObject* o = w.CreateObject("Area");
  o->transform().SetPosition(at);
  return o->AddComponent<game::SpawnArea>();
}

// A networked pickup template built in code: a view, a sphere of radius 1 and the pickup.
inline void RegisterPickup(engine::World& w, const std::string& name,
                           std::function<void(game::PickupEntity&)> set) {
  engine::NetworkService::Get(w).RegisterTemplate(name, [name, set](engine::World& world) {
    engine::World::ConstructionScope scope(world);
    engine::GameObject* o = world.CreateObject(name);
    o->AddComponent<engine::NetworkView>();
    o->AddComponent<engine::SphereCollider>()->radius = 1;
    set(*o->AddComponent<game::PickupEntity>());
    return o;
  });
}

inline void RegisterPowerUp(engine::World& w, const std::string& name,
                            std::function<void(game::PowerUpEntity&)> set) {
  engine::NetworkService::Get(w).RegisterTemplate(name, [name, set](engine::World& world) {
    engine::World::ConstructionScope scope(world);
    engine::GameObject* o = world.CreateObject(name);
    o->AddComponent<engine::NetworkView>();
    o->AddComponent<engine::SphereCollider>()->radius = 1;
    world.CreateObject("Look", o)->AddComponent<engine::MeshRenderer>();
    set(*o->AddComponent<game::PowerUpEntity>());
    return o;
  });
}

template <typename T>
std::vector<T*> Live(engine::World& w) {
  return w.FindObjectsOfType<T>(true);
}

}  // namespace worldtest
