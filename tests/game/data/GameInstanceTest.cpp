/*
 * Checks how the catalogue indexes authored records, lists the usable ones, and repairs saved
 * selections against those lists. Each test adds records to a world, writes any purchases or saved
 * choices, and only then creates the catalogue, because the step inside Create is where indexing
 * and repair take effect. Saved heads and weapons are indexes into the available lists, while
 * direct lookups use hash ids, so the order of the authored lists matters. The catalogue is
 * reached through static calls that answer for the world currently in scope.
 */
#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/data/GameRuleData.h"
#include "game/data/PlayerSave.h"
#include "game/economy/MonetizationUtils.h"

using data_test::CatalogueWorld;
using game::GameInstance;
using game::PlayerSave;
using Map = std::map<int, int>;

TEST(GameInstance, IndexesEveryRecordAndListsOnlyUsableOnes) {
  CatalogueWorld f;
  auto* rifle = f.Weapon("Rifle", 0);
  auto* sniper = f.Weapon("Sniper", 0, /*locked=*/true);
  auto* pistol = f.Weapon("Pistol", 1);
  auto* boughtHat = f.Add<game::HeadData>("Hat", [](auto& h) { h.isLock = true; });
  auto* cap = f.Add<game::HeadData>("Cap");
  // Bought before the catalogue is created, so the locked hat already counts as usable when the
  // lists are first built.
  game::MonetizationManager::Save()->AddPurchasedItem("Hat");
  f.Create([&](GameInstance& g) {
    g.weapons = {rifle, sniper, pistol};
    g.heads = {boughtHat, cap};
  });
  EXPECT_TRUE(f.catalogue->indexed());
  EXPECT_EQ(GameInstance::GetWeapon(sniper->GetHashId()), sniper) << "locked records are indexed";
  EXPECT_EQ(GameInstance::GetWeapon(game::MonetizationUtils::MakeHashId("Nope")), nullptr);
  EXPECT_EQ(GameInstance::AvailableWeapons(), (std::vector<game::WeaponData*>{rifle, pistol}));
  EXPECT_EQ(GameInstance::AvailableHeads(), (std::vector<game::HeadData*>{boughtHat, cap}));
  EXPECT_EQ(GameInstance::GetAvailableWeapon(-1), rifle);
  EXPECT_EQ(GameInstance::GetAvailableWeapon(2), rifle) << "the list's length gives the first entry";
  EXPECT_EQ(GameInstance::GetAvailableWeapon(1), pistol);
  EXPECT_EQ(GameInstance::GetAvailableCharacter(0), nullptr) << "an empty list gives none";
  // Three weapons and two heads, the locked sniper included.
  EXPECT_EQ(f.catalogue->GetAllItems().size(), 5u);

  // Bought later, usable once the lists are rebuilt.
  game::MonetizationManager::Save()->AddPurchasedItem("Sniper");
  // A purchase alone leaves the list as it was. The rebuild puts the sniper back in its authored
  // place, which moves the pistol from index 1 to index 2, so an index kept across a rebuild may
  // name another weapon.
  EXPECT_EQ(GameInstance::AvailableWeapons().size(), 2u);
  f.catalogue->UpdateAvailableItems();
  EXPECT_EQ(GameInstance::AvailableWeapons(), (std::vector<game::WeaponData*>{rifle, sniper, pistol}));
}

TEST(GameInstance, CharactersDoNotCollideWithEachOther) {
  CatalogueWorld f;
  f.Create([](GameInstance& g) { g.characterLayer = 9; });
  auto& physics = f.world.Service<engine::PhysicsWorld>();
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(9, 9));
  // Only the pair of the character layer with itself is ignored; characters still collide with
  // layer 0.
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(9, 0));
}

// A saved weapon map goes from equip position to index in the available list. Repair drops indexes
// outside the list and files the rest under the weapon's own position, whatever key was saved:
// "7:1" names B, whose position is 1, so it becomes {1: 1}. "0:2|1:0" names C and then A, both for
// position 0, and C stays because it came first. The default loadout takes the first weapon for
// each position, so A is chosen over C.
TEST(GameInstance, SaveRepair) {
  struct Case {
    const char* what;
    int savedHead;
    const char* savedWeapons;  // null = never saved
    int expectedHead;
    Map expectedWeapons;
  };
  // Available weapons, in order: A (position 0), B (position 1), C (position 0); three heads.
  for (const Case& c : {
           Case{"head in range stays", 2, nullptr, 2, {{0, 0}, {1, 1}}},
           Case{"head past the end becomes 0", 5, nullptr, 0, {{0, 0}, {1, 1}}},
           Case{"negative head becomes 0", -1, nullptr, 0, {{0, 0}, {1, 1}}},
           Case{"empty saved map gives the default loadout", 0, "", 0, {{0, 0}, {1, 1}}},
           Case{"the weapon's own position is used", 0, "0:1|1:1", 0, {{1, 1}}},
           Case{"first entry for a position wins", 0, "0:2|1:0", 0, {{0, 2}}},
           Case{"untrusted key", 0, "7:1", 0, {{1, 1}}},
           Case{"out-of-range entries are skipped", 0, "0:9|1:-1|2:1", 0, {{1, 1}}},
       }) {
    CatalogueWorld f;
    auto* a = f.Weapon("A", 0);
    auto* b = f.Weapon("B", 1);
    auto* cw = f.Weapon("C", 0);
    auto* h1 = f.Add<game::HeadData>("H1");
    auto* h2 = f.Add<game::HeadData>("H2");
    auto* h3 = f.Add<game::HeadData>("H3");
    PlayerSave::SetHead(c.savedHead);
    // Written as raw text so that a case can hold an empty string or keys that no real loadout
    // has. A null skips the write, which keeps "never saved" apart from "saved as empty".
    if (c.savedWeapons)
      f.world.Service<engine::Preferences>().SetString(PlayerSave::KeyWeapons, c.savedWeapons);
    f.Create([&](GameInstance& g) {
      g.weapons = {a, b, cw};
      g.heads = {h1, h2, h3};
    });
    EXPECT_EQ(PlayerSave::GetHead(), c.expectedHead) << c.what;
    EXPECT_EQ(PlayerSave::GetWeapons(), c.expectedWeapons) << c.what;
    // No characters are in the catalogue, so the selection stays at 0.
    EXPECT_EQ(PlayerSave::GetCharacter(), 0) << c.what;
  }
}

TEST(GameInstance, SavedWeaponsPointingAtOneWeaponKeepItOnce) {
  // {0 -> 2, 1 -> 2} where the third available weapon has equip position 1 becomes {1 -> 2}.
  CatalogueWorld f;
  auto* a = f.Weapon("A", 0);
  auto* b = f.Weapon("B", 0);
  auto* c = f.Weapon("C", 1);
  // Position 0 ends up empty although A and B would fit it: once a saved entry survives, the other
  // positions are not filled from the default loadout.
  PlayerSave::SetWeapons({{0, 2}, {1, 2}});
  f.Create([&](GameInstance& g) { g.weapons = {a, b, c}; });
  EXPECT_EQ(PlayerSave::GetWeapons(), (Map{{1, 2}}));
}

TEST(GameInstance, AuthoringErrorsStopIndexingAndLeaveTheSaveAlone) {
  struct Case {
    const char* what;
    const char* logged;
  };
  for (const Case& c : {Case{"empty weapon entry", "weapons entry 1 is empty"},
                        Case{"duplicate head", "heads entry 1 (Hat) has the hash id"}}) {
    CatalogueWorld f;
    auto* a = f.Weapon("A", 0);
    auto* h = f.Add<game::HeadData>("Hat");
    // No catalogue here has ten heads, so repair would turn this 9 into 0. Finding it unchanged
    // shows that repair did not run.
    PlayerSave::SetHead(9);
    // Must exist before Create, since the errors are logged while the catalogue starts.
    engine::LogCapture log;
    f.Create([&](GameInstance& g) {
      g.weapons = {a};
      g.heads = {h};
      // The case's description also selects its setup, so rewording it in the table without
      // changing it here would leave the catalogue valid.
      if (std::string(c.what) == "empty weapon entry") g.weapons.push_back(nullptr);
      if (std::string(c.what) == "duplicate head") g.heads.push_back(h);
    });
    EXPECT_FALSE(f.catalogue->indexed()) << c.what;
    EXPECT_EQ(PlayerSave::GetHead(), 9) << c.what << ": save repair does not run";
    // Weapon A is valid in both cases, yet one bad entry keeps the lists empty, even when the
    // error is among the heads.
    EXPECT_TRUE(GameInstance::AvailableWeapons().empty()) << c.what;
    EXPECT_TRUE(log.Contains(c.logged)) << c.what;
  }
}

TEST(GameInstance, DuplicateCustomEquipmentReplacesInPlace) {
  CatalogueWorld f;
  auto* cape = f.Add<game::CustomEquipmentData>("Cape", [](auto& e) { e.containerIndex = 1; });
  auto* belt = f.Add<game::CustomEquipmentData>("Belt");
  // Unlike a repeated head, a repeated custom equipment is no error. The second cape takes over
  // the existing entry, so the cape stays ahead of the belt.
  f.Create([&](GameInstance& g) { g.customEquipments = {cape, belt, cape}; });
  EXPECT_TRUE(f.catalogue->indexed());
  EXPECT_EQ(GameInstance::CustomEquipments().size(), 2u);
  EXPECT_EQ(GameInstance::CustomEquipments().entries()[0].second, cape);
}

TEST(GameInstance, ASecondCatalogueDestroysItselfAndChangesNothing) {
  CatalogueWorld f;
  auto* a = f.Weapon("A", 0);
  f.Create([&](GameInstance& g) { g.weapons = {a}; });
  // The second Create overwrites f.catalogue, so the surviving object has to be remembered here.
  GameInstance* first = f.catalogue;
  f.world.DontDestroyOnLoad(&first->gameObject());
  f.Create([&](GameInstance& g) {
    g.weapons = {};
    // An unusual layer serves as a marker: if the second catalogue applied its settings, layer 3
    // would ignore itself and the last check would fail.
    g.characterLayer = 3;
  });
  f.world.Step(1.0 / 60);
  EXPECT_EQ(GameInstance::Singleton(), first);
  EXPECT_EQ(f.world.FindObjectsOfType<GameInstance>().size(), 1u);
  EXPECT_EQ(GameInstance::AvailableWeapons().size(), 1u);
  EXPECT_FALSE(f.world.Service<engine::PhysicsWorld>().GetIgnoreLayerCollision(3, 3));
}

TEST(GameInstance, LookupsAnswerNoneWithoutACatalogue) {
  engine::World w;
  engine::WorldScope scope(w);
  EXPECT_EQ(GameInstance::GetWeapon(1), nullptr);
  EXPECT_EQ(GameInstance::GetAvailableHead(0), nullptr);
  EXPECT_TRUE(GameInstance::GameRules().empty());
  // With no map to consult, the scene name itself is the answer, so callers still get text they
  // can show.
  EXPECT_EQ(GameInstance::GetMapNameByScene("Arena01"), "Arena01");
}

namespace {
class CountingRule : public game::GameRuleData {
 public:
  int initCount = 0;
  // The base call keeps the rule's normal setup, which the bot count and match time checks below
  // depend on.
  void InitData() override {
    ++initCount;
    GameRuleData::InitData();
  }
};
ARENA_REGISTER_ASSET(CountingRule, game::GameRuleData);
}  // namespace

TEST(GameInstance, MapsIndexRulesOnceAndScenesByName) {
  CatalogueWorld f;
  auto* shared = f.Add<CountingRule>("DeathMatch", [](auto& r) {
    r.defaultBotCount = 4;
    r.defaultMatchTime = 300;
  });
  auto* team = f.Add<CountingRule>("TeamDeathMatch");
  f.Create([&](GameInstance& g) {
    game::MapSelection arena;
    arena.mapName = "Arena";
    arena.scene.sceneName = "Arena01";
    arena.availableGameRules = {shared};
    game::MapSelection teams;
    teams.mapName = "Twin Towers";
    teams.scene.sceneName = "Team01";
    teams.availableGameRules = {shared, team};
    g.maps = {arena, teams};
  });
  // Both maps offer the shared rule, so initialising once per map would give 2. The index is keyed
  // by the record's id, which also keeps the rule count at two.
  EXPECT_EQ(shared->initCount, 1) << "a rule offered by two maps is initialised once";
  EXPECT_EQ(team->initCount, 1);
  EXPECT_EQ(shared->botCount, 4);
  EXPECT_EQ(shared->matchTime, 300);
  EXPECT_EQ(GameInstance::GameRules().size(), 2u);
  EXPECT_EQ(GameInstance::GameRules().at("DeathMatch"), shared);
  EXPECT_EQ(GameInstance::GetMapNameByScene("Team01"), "Twin Towers");
  EXPECT_EQ(GameInstance::GetMapNameByScene("Nowhere"), "Nowhere");
}
