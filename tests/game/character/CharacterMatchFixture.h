/*
 * Builds a running match before each test and advances it by hand in fixed frames. SetUp creates
 * the shared objects, prepares the catalogue, registers two scenes and loads the first, whose
 * manager then opens an offline room and brings in the second. Tests spawn characters through the
 * network service, step the world so that queued work and timers progress, and read what the
 * manager double collected. Pointers to the managers are plain observers of objects that the world
 * holds, so they are usable only while those objects live.
 */
#pragma once
// A match in the service's offline room: this client is master and owner at once. The room manager is
// a network game manager double that records what the characters tell it and answers as told; the
// match scene holds a gameplay manager; a monetization manager keeps the currency save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/character/CharacterEntity.h"
#include "game/character/CharacterTestKit.h"
#include "game/data/GameRuleData.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"
#include "game/match/GameplayManager.h"
#include "game/network/INetworkGameManager.h"
#include "game/network/SimpleNetworkManager.h"

namespace chartest {

class TestGameManager : public game::SimpleNetworkManager, public game::INetworkGameManager {
 public:
  game::GameRuleData* rule = nullptr;
  bool matchEnded = false;
  bool allowRespawn = true;
  std::vector<std::string> notices;  // "score +3 (was 5)", "kill +1 (was 0)"
  std::vector<std::string> kills;    // "killer>victim:weapon"
  std::vector<game::BaseNetworkGameCharacter*> registered;
  int respawns = 0;
  std::vector<bool> respawnAds;

  game::GameRuleData* GetGameRule() const override { return rule; }
  bool IsMatchEnded() const override { return matchEnded; }
  // A second registration of the same character is ignored, so the list holds no duplicates. A
  // first one also hands this manager back to the character, which is how its later score and kill
  // reports arrive here.
  void RegisterCharacter(game::BaseNetworkGameCharacter& c) override {
    for (auto* r : registered)
      if (r == &c) return;
    registered.push_back(&c);
    c.RegisterNetworkGameManager(this);
  }
  // The score is read at the moment of the call, so the text reveals whether the character reports
  // before or after adding the amount.
  void OnScoreIncrease(game::BaseNetworkGameCharacter& c, int32_t amount) override {
    notices.push_back("score +" + std::to_string(amount) + " (was " + std::to_string(c.score()) + ")");
  }
  void OnKillIncrease(game::BaseNetworkGameCharacter& c, int32_t amount) override {
    notices.push_back("kill +" + std::to_string(amount) + " (was " + std::to_string(c.killCount()) + ")");
  }
  void OnUpdateCharacter(game::BaseNetworkGameCharacter&) override {}
  bool CanCharacterRespawn(game::BaseNetworkGameCharacter&, const engine::NetArray&) override {
    return allowRespawn;
  }
  // A refusal leaves both records untouched, so respawnAds keeps exactly one entry for each
  // counted respawn.
  bool RespawnCharacter(game::BaseNetworkGameCharacter&, const engine::NetArray& extra) override {
    if (!allowRespawn) return false;
    ++respawns;
    // The tests run left to right: the element is read only if the array has one, and dereferenced
    // only if it yields a bool. An empty array or another type is recorded as false.
    respawnAds.push_back(!extra.empty() && extra[0].GetBool() && *extra[0].GetBool());
    return true;
  }
  bool NewPlayer(game::BaseNetworkGameCharacter&, int32_t, int32_t, const std::vector<int32_t>&,
                 const std::vector<int32_t>&, const std::string&) override {
    return false;
  }
  void SendKillNotify(const std::string& killer, const std::string& victim,
                      const std::string& weapon) override {
    kills.push_back(killer + ">" + victim + ":" + weapon);
  }
};

struct CharacterMatch : ::testing::Test {
  // Seconds per frame: 50 steps make one virtual second.
  static constexpr double FRAME = 0.02;
  engine::World world;
  // Declared after world because members are destroyed in reverse order, so the scope ends while
  // the world still exists.
  engine::WorldScope scope{world};
  Catalogue cat;
  TestGameManager* manager = nullptr;
  game::GameplayManager* gameplay = nullptr;
  game::MonetizationManager* money = nullptr;

  void SetUp() override {
    {
      engine::World::ConstructionScope construction(world);
      money = world.CreateObject("Monetization")->AddComponent<game::MonetizationManager>();
      money->currencies = {{"GOLD", 0, "Gold", "G"}};
    }
    cat = PrepareWorld(world);
    world.RegisterScene("Menu", [](engine::World& w, std::string&) {
      w.CreateObject("Manager")->AddComponent<TestGameManager>();
      return true;
    });
    world.RegisterScene("Match", [](engine::World& w, std::string&) {
      w.CreateObject("Gameplay")->AddComponent<game::GameplayManager>();
      return true;
    });
    world.LoadScene("Menu");
    // The lookup goes by the base type; the cast gives null if another manager, or none, is
    // registered, and the assertion then stops the setup.
    manager = dynamic_cast<TestGameManager*>(world.Instance<game::SimpleNetworkManager>());
    ASSERT_NE(manager, nullptr);
    manager->offlineScene.sceneName = "Menu";
    manager->onlineScene.sceneName = "Match";
    manager->PlayOffline();
    manager->CreateRoom();
    // Three frames pass before the room and the gameplay manager, which the Match scene creates,
    // are looked up.
    Steps(3);
    ASSERT_TRUE(net().InRoom());
    gameplay = game::GameplayManager::Singleton();
    ASSERT_NE(gameplay, nullptr);
  }

  void Step() { world.Step(FRAME); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  engine::NetworkService& net() { return engine::NetworkService::Get(world); }

  // A character of this client, initialised with the loadout and spawned (ready after 0.5 s).
  template <typename Character = RecordingCharacter>
  Character* Spawn(game::HeadData* head, game::CharacterData* body, std::vector<int32_t> weapons = {},
                   std::vector<int32_t> equipments = {}, const char* templateName = CHARACTER_TEMPLATE) {
    // Bots become room objects, other templates objects of this client. The std::string makes this
    // a comparison of text, not of pointers.
    engine::GameObject* o =
        templateName == std::string(BOT_TEMPLATE)
            ? net().InstantiateRoomObject(templateName, {0, 0, 0}, engine::Quat(1, 0, 0, 0))
            : net().Instantiate(templateName, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    auto* c = o->GetComponent<Character>();
    c->CmdInit(head ? head->GetHashId() : 0, body ? body->GetHashId() : 0, weapons, equipments, "");
    // 40 frames are 0.8 s, beyond the 0.5 s a character needs to become ready.
    Steps(40);
    return c;
  }
  // A spawned character without items, no longer invincible: 100 hit points, up to 100 armour.
  RecordingCharacter* Target() {
    RecordingCharacter* c = Spawn(cat.headA, cat.bodyB);
    c->SetIsInvincible(false);
    return c;
  }
  int Gold() { return money->GetSave()->GetCurrency("GOLD"); }
};

}  // namespace chartest
