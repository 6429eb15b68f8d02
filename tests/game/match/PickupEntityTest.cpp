// Pickups and power-ups on the map: the gameplay manager's spawn tables and replacements, weapon and
// ammunition pickups by touch and by request, the reach check on requests, and what a power-up gives
// players and bots.
#include <gtest/gtest.h>

#include "WorldObjectsFixture.h"
#include "game/economy/BaseMonetizationSave.h"

namespace {

using worldtest::WorldMatch;

// Far enough from the origin and from z = 5, where the tests spawn characters, that nobody touches
// an item before being moved there.
constexpr engine::Vec3 ITEMS{20, 0, 0};

// Registers three pickup templates and a default map with one pistol. A test that needs another
// map assigns configure again before calling Play.
struct Pickups : WorldMatch {
  void SetUp() override {
    WorldMatch::SetUp();
    worldtest::RegisterPickup(world, "PistolPickup", [this](game::PickupEntity& p) {
      p.type = game::PickupType::Weapon;
      p.weaponData = cat.pistol;
      p.ammoAmount = 5;
    });
    worldtest::RegisterPickup(world, "PistolAmmo", [this](game::PickupEntity& p) {
      p.type = game::PickupType::Ammo;
      p.weaponData = cat.pistol;
      p.ammoAmount = 7;
    });
    // Names no weapon, only equip position 1, unlike PistolAmmo, which is tied to the pistol.
    worldtest::RegisterPickup(world, "SlotOneAmmo", [](game::PickupEntity& p) {
      p.type = game::PickupType::Ammo;
      p.ammoAmount = 3;
      p.WeaponSlot = 1;
    });
    configure = [](engine::World& w, game::GameplayManager& g) {
      g.pickupSpawnAreas = {worldtest::PointArea(w, ITEMS)};
      g.pickups = {{engine::TemplateRef<game::PickupEntity>("PistolPickup"), 1}};
    };
  }
  // Finds the one pickup of a template, or null when none is left. A second one fails the test, so
  // callers may treat the result as the only one on the map.
  game::PickupEntity* Only(const std::string& templateName) {
    game::PickupEntity* found = nullptr;
    for (auto* p : worldtest::Live<game::PickupEntity>(world))
      if (p->templateName() == templateName) {
        EXPECT_EQ(found, nullptr) << "one " << templateName;
        found = p;
      }
    return found;
  }
};

// Two pistols and one ammunition box make three objects; the entry without a template adds none
// despite its count of 4.
TEST_F(Pickups, TheMasterFillsTheMapFromTheTablesAtItsAreasAndNamesEachObject) {
  configure = [](engine::World& w, game::GameplayManager& g) {
    g.pickupSpawnAreas = {worldtest::PointArea(w, ITEMS)};
    g.pickups = {{engine::TemplateRef<game::PickupEntity>("PistolPickup"), 2},
                 {engine::TemplateRef<game::PickupEntity>("PistolAmmo"), 1},
                 {engine::TemplateRef<game::PickupEntity>(), 4}};
  };
  Play();
  auto pickups = worldtest::Live<game::PickupEntity>(world);
  ASSERT_EQ(pickups.size(), 3u);
  int weapons = 0;
  for (auto* p : pickups) {
    EXPECT_EQ(p->transform().position(), ITEMS);
    EXPECT_TRUE(p->GetComponent<engine::NetworkView>()->IsRoomObject());
    EXPECT_EQ(p->gameObject().layer(), game::PickupEntity::PICKUP_LAYER);
    if (p->templateName() == "PistolPickup") ++weapons;
  }
  EXPECT_EQ(weapons, 2);
  EXPECT_EQ(gameplay->pickupEntities().size(), 2u) << "the empty entry is not indexed";
}

// A count of 0 puts no pickup on the map but still makes the name known, so SpawnPickup can create
// it later.
TEST_F(Pickups, SpawningNeedsAKnownNameAndWithoutAreasUsesTheOrigin) {
  configure = [](engine::World&, game::GameplayManager& g) {
    g.pickups = {{engine::TemplateRef<game::PickupEntity>("PistolPickup"), 0}};
  };
  Play();
  EXPECT_EQ(gameplay->SpawnPickup(""), nullptr);
  // The template is registered in the World, yet only names in the gameplay manager's own table
  // can be spawned.
  EXPECT_EQ(gameplay->SpawnPickup("PistolAmmo"), nullptr) << "not in this match's table";
  game::PickupEntity* p = gameplay->SpawnPickup("PistolPickup");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->transform().position(), engine::Vec3(0, 0, 0));
  EXPECT_EQ(gameplay->GetPowerUpSpawnPosition(), engine::Vec3(0, 0, 0));
}

TEST_F(Pickups, APlayerGetsAWeaponPickupListedNotGivenAndABotTakesItAtOnce) {
  Play();
  auto* me = Spawn({0, 0, 0});
  game::PickupEntity* pickup = Only("PistolPickup");
  ASSERT_NE(pickup, nullptr);
  MoveTo(*me, ITEMS);
  ASSERT_EQ(me->PickableEntities().size(), 1u);
  EXPECT_EQ(me->PickableEntities()[0].Get(), pickup);
  // Weapon id 0 means that the equip position is empty; position 1 is where the pistol goes.
  EXPECT_EQ(me->equippedWeapon(1).weaponId, 0) << "autoPickup is off: nothing given yet";
  MoveTo(*me, {0, 0, 0});
  EXPECT_TRUE(me->PickableEntities().empty()) << "stepping off takes it off the list";

  // The second argument makes this character a bot, which has no one to choose from a list and so
  // takes the weapon on touch.
  auto* bot = Spawn({0, 0, 5}, true);
  ASSERT_TRUE(bot->IsBot());
  MoveTo(*bot, ITEMS);
  EXPECT_EQ(bot->equippedWeapon(1).weaponId, cat.pistol->GetHashId());
  // The pickup's ammoAmount, loaded into the weapon.
  EXPECT_EQ(bot->equippedWeapon(1).currentAmmo, 5);
  Step();
  game::PickupEntity* replacement = Only("PistolPickup");
  ASSERT_NE(replacement, nullptr) << "respawnPickedupItems puts a new one in place";
  // Compared with the first pickup to prove that a new object appeared rather than the old one
  // having stayed.
  EXPECT_NE(replacement, pickup);
}

// The same touch that merely lists a weapon with autoPickup off equips it here, and nothing is
// left on the list.
TEST_F(Pickups, AutoPickupGivesWeaponsOnTouchAndWithoutRespawnTheMapEmpties) {
  configure = [](engine::World& w, game::GameplayManager& g) {
    g.autoPickup = true;
    g.respawnPickedupItems = false;
    g.pickupSpawnAreas = {worldtest::PointArea(w, ITEMS)};
    g.pickups = {{engine::TemplateRef<game::PickupEntity>("PistolPickup"), 1}};
  };
  Play();
  auto* me = Spawn({0, 0, 0});
  MoveTo(*me, ITEMS);
  EXPECT_EQ(me->equippedWeapon(1).weaponId, cat.pistol->GetHashId());
  EXPECT_TRUE(me->PickableEntities().empty());
  Step();
  EXPECT_TRUE(worldtest::Live<game::PickupEntity>(world).empty());
}

// The reach is checked on the master's side of the request: knowing a pickup's view id is not
// enough to get it from across the map.
TEST_F(Pickups, ARequestedPickupIsGivenOnlyWithinTheCharactersReach) {
  Play();
  auto* me = Spawn({0, 0, 0});
  game::PickupEntity* pickup = Only("PistolPickup");
  ASSERT_NE(pickup, nullptr);
  const int32_t viewId = pickup->GetComponent<engine::NetworkView>()->ViewId();

  // Across the map: the request names the pickup, but the character is nowhere near it.
  me->CmdPickup(viewId);
  Steps(2);
  EXPECT_EQ(me->equippedWeapon(1).weaponId, 0);
  EXPECT_EQ(Only("PistolPickup"), pickup) << "still on the map";
  // Pickup makes the check itself, so a direct call is refused like the request.
  EXPECT_FALSE(pickup->Pickup(*me)) << "nor when asked directly";

  MoveTo(*me, ITEMS);
  me->CmdPickup(viewId);
  Steps(2);
  EXPECT_EQ(me->equippedWeapon(1).weaponId, cat.pistol->GetHashId());
  Step();
  // The character has not moved, so the new pickup appears under it and counts as a touch. It is
  // listed and not taken, as autoPickup is off.
  ASSERT_EQ(me->PickableEntities().size(), 1u) << "the replacement lands where the character stands";
  EXPECT_NE(me->PickableEntities()[0].Get(), pickup);
}

// Ammunition skips the list: a touch either takes it or, without the matching weapon, leaves it
// for later.
TEST_F(Pickups, AmmunitionIsTakenOnTouchNeverListedAndStaysForAWeaponNotHeld) {
  configure = [](engine::World& w, game::GameplayManager& g) {
    g.respawnPickedupItems = false;
    g.pickupSpawnAreas = {worldtest::PointArea(w, ITEMS)};
    // The pistol is listed with a count of 0, so the map starts with nothing but the ammunition.
    g.pickups = {{engine::TemplateRef<game::PickupEntity>("PistolAmmo"), 1},
                 {engine::TemplateRef<game::PickupEntity>("PistolPickup"), 0}};
  };
  Play();
  auto* me = Spawn({0, 0, 0});
  MoveTo(*me, ITEMS);
  EXPECT_TRUE(me->PickableEntities().empty());
  EXPECT_NE(Only("PistolAmmo"), nullptr) << "no pistol held: the ammunition stays";

  // With a pistol of 5 rounds and an empty reserve the same box is taken at the next touch.
  MoveTo(*me, {0, 0, 0});
  // The pistol is placed at the origin, where the character stands, so it can be requested without
  // touching the ammunition at ITEMS.
  engine::GameObject* weapon =
      net().InstantiateRoomObject("PistolPickup", {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_NE(weapon, nullptr);
  Steps(2);
  me->CmdPickup(weapon->GetComponent<engine::NetworkView>()->ViewId());
  Steps(2);
  ASSERT_EQ(me->equippedWeapon(1).weaponId, cat.pistol->GetHashId());
  // The pistol's own rounds do not go into the reserve, so the 7 read below can only come from the
  // box.
  ASSERT_EQ(me->equippedWeapon(1).currentReserveAmmo, 0);
  MoveTo(*me, ITEMS);
  EXPECT_EQ(me->equippedWeapon(1).currentReserveAmmo, 7);
  Step();
  EXPECT_EQ(Only("PistolAmmo"), nullptr) << "taken, and not replaced with respawnPickedupItems off";
}

// Both entries have a count of 0; the box is spawned by hand and the pistol placed at the origin,
// which lets the test touch the box first with position 1 empty and then with a weapon in it.
TEST_F(Pickups, AmmunitionForAnEquipPositionFillsWhateverWeaponSitsThere) {
  configure = [](engine::World& w, game::GameplayManager& g) {
    g.respawnPickedupItems = false;
    g.pickupSpawnAreas = {worldtest::PointArea(w, ITEMS)};
    g.pickups = {{engine::TemplateRef<game::PickupEntity>("PistolPickup"), 0},
                 {engine::TemplateRef<game::PickupEntity>("SlotOneAmmo"), 0}};
  };
  Play();
  auto* me = Spawn({0, 0, 0});
  ASSERT_NE(gameplay->SpawnPickup("SlotOneAmmo"), nullptr);
  MoveTo(*me, ITEMS);
  // The box is dereferenced here without a null check, so this line also relies on it still being
  // on the map.
  EXPECT_EQ(Only("SlotOneAmmo")->isDead(), false) << "an empty position takes nothing";
  MoveTo(*me, {0, 0, 0});
  engine::GameObject* weapon =
      net().InstantiateRoomObject("PistolPickup", {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  Steps(2);
  me->CmdPickup(weapon->GetComponent<engine::NetworkView>()->ViewId());
  Steps(2);
  MoveTo(*me, ITEMS);
  // The box's 3 rounds land in the reserve of the pistol, though the box never names that weapon.
  EXPECT_EQ(me->equippedWeapon(1).currentReserveAmmo, 3);
}

// Registers one power-up that gives four things at once, so a single touch shows which of them a
// character receives.
struct PowerUps : WorldMatch {
  void SetUp() override {
    WorldMatch::SetUp();
    worldtest::RegisterPowerUp(world, "Bundle", [](game::PowerUpEntity& p) {
      p.hp = 30;
      p.armor = 20;
      p.exp = 5;
      p.currencies = {{"GOLD", 15}};
    });
    configure = [](engine::World& w, game::GameplayManager& g) {
      g.powerUpSpawnAreas = {worldtest::PointArea(w, ITEMS)};
      g.powerUps = {{engine::TemplateRef<game::PowerUpEntity>("Bundle"), 1}};
    };
  }
};

// The index is keyed by template, so two entries make one record, while the counts are spawned
// separately: 1 + 2 = 3 objects.
TEST_F(PowerUps, TwoEntriesOfOneTemplateShareTheIndexAndBothSpawnTheirCounts) {
  configure = [](engine::World&, game::GameplayManager& g) {
    g.powerUps = {{engine::TemplateRef<game::PowerUpEntity>("Bundle"), 1},
                  {engine::TemplateRef<game::PowerUpEntity>("Bundle"), 2}};
  };
  Play();
  EXPECT_EQ(gameplay->powerUpEntities().size(), 1u);
  EXPECT_EQ(worldtest::Live<game::PowerUpEntity>(world).size(), 3u);
}

TEST_F(PowerUps, APlayerGetsEverythingByItsRatesAndTheCurrencyThenAReplacement) {
  Play();
  auto* me = Spawn({0, 0, 0});
  game::CharacterStats rates;
  // The rate is added to a base of one, so 30 hit points become 45.
  rates.addHpRecoveryRate = 0.5f;
  me->SetAddStats(rates);
  // Lowered so that the healing is not cut off by the maximum: 50 + 45 = 95.
  me->SetHp(50);
  const int gold = money->GetSave()->GetCurrency("GOLD");
  MoveTo(*me, ITEMS);
  EXPECT_EQ(me->hp(), 95) << "50 + ceil(1.5 x 30)";
  EXPECT_EQ(me->armor(), 20);
  EXPECT_EQ(me->exp(), 5);
  EXPECT_EQ(money->GetSave()->GetCurrency("GOLD"), gold + 15) << "one power-up taken: one credit";
  // A taken power-up is marked dead and hidden at once but stays in the World for a while, so it
  // can still be found here with its one renderer switched off.
  int hiddenLooks = 0;
  for (auto* p : worldtest::Live<game::PowerUpEntity>(world))
    if (p->isDead()) {
      for (auto* r : p->gameObject().GetComponentsInChildren<engine::BaseRenderer>(true))
        if (!r->enabled()) ++hiddenLooks;
    }
  EXPECT_EQ(hiddenLooks, 1) << "the taken one hides at once";
  // Stepping off keeps the character from taking the replacement too, which would leave nothing
  // fresh to find.
  MoveTo(*me, {0, 0, 0});
  // Long enough for the taken object to be gone, so the one left must be the replacement.
  StepSeconds(1.1);
  auto after = worldtest::Live<game::PowerUpEntity>(world);
  ASSERT_EQ(after.size(), 1u) << "always replaced";
  for (auto* p : after) EXPECT_FALSE(p->isDead());
}

// The bot has no added rate, so it gains the plain 30 hit points, 10 to 40. The saved gold belongs
// to the local player and must not change when a bot takes the power-up.
TEST_F(PowerUps, ABotGetsHitPointsArmourAndExperienceButNoCurrency) {
  Play();
  Spawn({0, 0, 0});  // the local player stays away
  auto* bot = Spawn({0, 0, 5}, true);
  bot->SetHp(10);
  const int gold = money->GetSave()->GetCurrency("GOLD");
  MoveTo(*bot, ITEMS);
  EXPECT_EQ(bot->hp(), 40);
  EXPECT_EQ(bot->armor(), 20);
  EXPECT_EQ(bot->exp(), 5);
  EXPECT_EQ(money->GetSave()->GetCurrency("GOLD"), gold);
}

TEST_F(PowerUps, ADeadCharacterTakesNothing) {
  Play();
  auto* me = Spawn({0, 0, 0});
  // Killed before it is moved, so the touch itself happens with no hit points left.
  me->SetHp(0);
  MoveTo(*me, ITEMS);
  for (auto* p : worldtest::Live<game::PowerUpEntity>(world)) EXPECT_FALSE(p->isDead());
}

}  // namespace
