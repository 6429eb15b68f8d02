// The bot decision loop in the offline match, where this client is master client and drives every
// bot: retaliation by temperament, the attack range floor, reload or switch on empty ammunition,
// forgetting an enemy out of reach, the overlap order and the rules' say in finding enemies, the
// navigation areas a path may use, walking around a wall, stat points on weighted offers, respawning
// by itself, and a player's own character driven by the same loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshArea.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "game/character/BotArenaFixture.h"
#include "game/data/CharacterAttributes.h"
#include "game/data/WeaponData.h"

namespace chartest {
namespace {

using game::BotSettings;
using game::Characteristic;
using game::EquippedWeapon;

// Answers like the match's gameplay manager, except that one character may not be hurt and the
// attribute offers are the test's own.
class TestRules : public engine::Component, public game::IGameplayRules {
 public:
  // Must be set before the match asks these rules anything: the forwarding methods below
  // dereference it without a check. It also stays the source of the settings, spawn points and
  // respawn rule, so a test changes just the answers it is about.
  game::GameplayManager* inner = nullptr;
  const game::BaseNetworkGameCharacter* untouchable = nullptr;
  // The tests keep ownership elsewhere, in the content; this list holds plain pointers. Its order
  // is also the order of the weights handed out below.
  std::vector<game::CharacterAttributes*> offers;

  const game::GameplaySettings& Settings() const override { return inner->Settings(); }
  // A linear search by name over the test's own offers. A name outside the list gives null even if
  // the content holds such an attribute, so what can be bought is exactly what is offered.
  const game::CharacterAttributes* FindAttribute(const std::string& name) const override {
    for (auto* o : offers)
      if (o->name() == name) return o;
    return nullptr;
  }
  // Offers with a weight of 0 are passed on as they are. Leaving them out of the draw is thus up
  // to the code that draws, which the stat point test relies on.
  std::vector<std::pair<std::string, int>> AttributeWeights() const override {
    std::vector<std::pair<std::string, int>> weights;
    for (auto* o : offers) weights.emplace_back(o->name(), o->randomWeight);
    return weights;
  }
  engine::Vec3 GetCharacterSpawnPosition(const game::BaseNetworkGameCharacter& c) const override {
    return inner->GetCharacterSpawnPosition(c);
  }
  bool CanRespawn(const game::BaseNetworkGameCharacter& c) const override { return inner->CanRespawn(c); }
  bool CanAttack(const game::BaseNetworkGameCharacter& c) const override { return inner->CanAttack(c); }
  bool CanReceiveDamage(const game::BaseNetworkGameCharacter& receiver,
                        const game::BaseNetworkGameCharacter* attacker) const override {
    // The address decides, not the name or the team. For the untouchable character the inner rules
    // are not asked at all; for others their answer stands unchanged.
    return &receiver != untouchable && inner->CanReceiveDamage(receiver, attacker);
  }
};

struct Bots : BotMatch {
  // A bot that decides but cannot go anywhere (no speed, no gravity, no dash): distances stay put.
  SlotBot* StillBot(engine::Vec3 at) {
    // The second argument is false here and true in the test that walks around a wall.
    SlotBot* bot = MakeBot(at, false);
    // Minimum and maximum are equal, which leaves a random pick no room, and 1000 is far longer
    // than a test runs, so no dash comes due.
    bot->randomDashDurationMin = bot->randomDashDurationMax = 1000;
    game::CharacterStats stats = bot->addStats();
    // The bonus is added to the base speed, so its negative brings the sum to zero. The other
    // bonuses the bot already has are kept, because the stats are read first and written back
    // whole.
    stats.addMoveSpeed = -gameplay->baseMoveSpeed;
    bot->SetAddStats(stats);
    return bot;
  }
  // A target that stands through the test's hits.
  RecordingCharacter* Dummy(engine::Vec3 at) {
    RecordingCharacter* c = Fighter(at);
    // This setting belongs to the match's gameplay object, not to the one character. It stays at
    // 1000 for the rest of the test, also for characters made invincible later.
    gameplay->invincibleDuration = 1000;
    c->ServerInvincible();
    return c;
  }
  // Writes the slot directly, without going through a loadout. A null weapon stores a default
  // slot, which is how a test empties one; the ammunition arguments are then ignored.
  void Fill(SlotBot* bot, int index, game::WeaponData* weapon, int ammo, int reserve) {
    EquippedWeapon slot;
    if (weapon) {
      slot.defaultId = slot.weaponId = weapon->GetHashId();
      slot.currentAmmo = ammo;
      slot.currentReserveAmmo = reserve;
    }
    bot->PutInSlot(index, slot);
  }
};

// Both bots take the same accepted hit from the same shooter, so the difference in their enemy
// comes from the characteristic alone. The passive bot sets its own; the other keeps what the
// fixture gave it.
TEST_F(Bots, OnlyAnAggressiveBotTurnsOnWhoeverHitsItAndAPassiveOneNeverAttacks) {
  RecordingCharacter* shooter = Fighter({3, 0, 0});
  SlotBot* passive = StillBot({0, 0, 0});
  passive->characteristic = Characteristic::NoneAttack;
  // At a distance of 3 the shooter lies well inside the radius of 10. Without that, the passive
  // bot's missing enemy could be explained by not seeing anyone.
  passive->detectEnemyDistanceMin = passive->detectEnemyDistanceMax = 10;  // the shooter is in sight
  SlotBot* aggressive = StillBot({0, 0, 6});
  ASSERT_TRUE(passive->ReceiveDamage(shooter, 5));
  ASSERT_TRUE(aggressive->ReceiveDamage(shooter, 5));
  EXPECT_EQ(passive->botBrain()->enemy(), nullptr);
  EXPECT_EQ(aggressive->botBrain()->enemy(), shooter);
  // The passive bot is checked after every step rather than at the end, since an attack that
  // starts and finishes in between would leave no trace.
  for (int i = 0; i < 100; ++i) {
    Step();
    ASSERT_EQ(passive->attackingActionId(), -1) << "step " << i;
    ASSERT_EQ(passive->botBrain()->enemy(), nullptr) << "step " << i;
  }
  EXPECT_LT(shooter->hp(), shooter->TotalHp()) << "the aggressive bot shot back";

  // A hit it refused (invincible) leaves a bot's enemy alone.
  RecordingCharacter* other = Fighter({-3, 0, 6});
  gameplay->invincibleDuration = 1000;
  aggressive->ServerInvincible();
  // Repeated because a bot that has an enemy changes to a new attacker just some of the time. A
  // single refused hit could leave the enemy alone by luck; at odds near one half, 20 in a row
  // would do so about once in a million runs.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(aggressive->ReceiveDamage(other, 1));
  EXPECT_NE(aggressive->botBrain()->enemy(), other);
}

TEST_F(Bots, WithAnEnemyAlreadyASecondAttackerTakesOverOnlySomeOfTheTime) {
  SlotBot* bot = StillBot({0, 0, 0});
  RecordingCharacter* a = Fighter({20, 0, 0});
  RecordingCharacter* b = Fighter({-20, 0, 0});
  // With no enemy yet the attacker is taken at once, without a draw, so this needs no repetition.
  bot->botBrain()->Retaliate(a);
  ASSERT_EQ(bot->botBrain()->enemy(), a);
  int switches = 0;
  for (int i = 0; i < 200; ++i) {
    game::CharacterEntity* before = bot->botBrain()->enemy();
    // The argument is whichever of the two is not the current enemy, so each call is a real chance
    // to switch. No step runs in the loop, so the distance of 20 and the forget time play no part.
    bot->botBrain()->Retaliate(before == a ? b : a);
    if (bot->botBrain()->enemy() != before) ++switches;
  }
  // For even odds, 200 calls give 100 switches on average with a deviation of about 7. The bounds
  // lie more than five deviations out on both sides: they catch a bot that switches at each hit or
  // not at all, yet do not fail by chance.
  EXPECT_GT(switches, 60);
  EXPECT_LT(switches, 140);
  bot->botBrain()->Retaliate(bot);
  EXPECT_NE(bot->botBrain()->enemy(), bot) << "never its own enemy";
}

TEST_F(Bots, TheAttackRangeIsTheWeaponsReachButNeverBelowTheMinimum) {
  // Set before the bot and its weapon are used, since the range is worked out from the weapon's
  // damage template. The cases at 5.2 and 5.8 lie just on either side of this reach.
  cat.pistol->damageTemplate = engine::TemplateRef<>("TestRange");  // reaches 5.5
  SlotBot* bot = StillBot({0, 0, 0});
  RecordingCharacter* target = Dummy({0, 0, 4});
  struct Case {
    game::WeaponData* weapon;
    float minimum;
    float distance;
    bool attacks;
  };
  // The larger of reach and minimum decides. With the pistol's 5.5, a minimum of 5 gives 5.5, so
  // 5.2 is in range; a minimum of 2 also gives 5.5, so 5.8 is out; a minimum of 8 gives 8, so 7.5
  // is in.
  const Case cases[] = {
      {cat.shieldSword, 5, 4, true},   // the swing reaches less: the minimum holds
      {cat.shieldSword, 5, 6, false},  // beyond both
      {cat.pistol, 5, 5.2f, true},     // the weapon reaches further than the minimum
      {cat.pistol, 2, 5.8f, false},   {cat.pistol, 8, 7.5f, true},
  };
  for (const Case& k : cases) {
    Fill(bot, k.weapon->equipPosition, k.weapon, 10, 10);
    // The weapon has to be put in its slot first; selecting the slot then makes it the one whose
    // range counts.
    bot->ServerChangeWeapon(k.weapon->equipPosition);
    bot->minimumAttackRange = k.minimum;
    target->transform().SetPosition({0, 0, k.distance});
    bot->botBrain()->Retaliate(target);
    // The qualified call goes past the bot's override and yields the weapon's reach alone. The
    // expected value can then be built from it without repeating the weapon's numbers here.
    const float weaponRange = bot->CharacterEntity::GetAttackRange();
    EXPECT_FLOAT_EQ(bot->GetAttackRange(), std::max(weaponRange, k.minimum));
    Step();
    // Action ids start at 0 and -1 means no attack is running, so a single step is enough to see
    // whether the bot decided to attack.
    EXPECT_EQ(bot->attackingActionId() >= 0, k.attacks)
        << k.weapon->name() << " minimum " << k.minimum << " at " << k.distance;
  }
}

TEST_F(Bots, AnEmptyMagazineIsReloadedAndAnEmptyReserveSwitchesToTheNextSlot) {
  cat.gun->reloadDuration = 1;
  SlotBot* bot = StillBot({0, 0, 0});
  RecordingCharacter* target = Dummy({0, 0, 3});
  struct Case {
    const char* what;
    int ammo, reserve;
    bool nextSlotFilled;
    bool reloads;
    int selected;
  };
  // The reserve decides on switching, even with rounds still in the magazine: 5 and 0 moves on to
  // slot 1. A reload needs an empty magazine and something in reserve, as 0 and 10. With no
  // reserve and an empty next slot the bot stays where it is.
  const Case cases[] = {
      {"rounds in the magazine, empty reserve, a next weapon", 5, 0, true, false, 1},
      {"rounds in the magazine, empty reserve, nothing next", 5, 0, false, false, 0},
      {"empty magazine, reserve left", 0, 10, true, true, 0},
      {"both left", 5, 10, true, false, 0},
      {"both empty, a next weapon", 0, 0, true, false, 1},
  };
  for (const Case& k : cases) {
    Fill(bot, 0, cat.gun, k.ammo, k.reserve);
    // Slot 1 is rewritten for each case, also to empty it, since the previous case's weapon would
    // otherwise still be there.
    Fill(bot, 1, k.nextSlotFilled ? cat.pistol : nullptr, 12, 48);
    bot->ServerChangeWeapon(0);  // also ends a running reload
    Steps(30);                   // the last case's attack ends
    // Filled and selected a second time because the bot goes on deciding during the 30 steps
    // above: it may fire, reload or change slot, so the case's numbers no longer hold.
    Fill(bot, 0, cat.gun, k.ammo, k.reserve);
    bot->ServerChangeWeapon(0);
    // Makes sure that a reload seen after the single step below was started by that step and is
    // not left over.
    ASSERT_FALSE(bot->isReloading()) << k.what;
    bot->botBrain()->Retaliate(target);
    Step();
    EXPECT_EQ(bot->isReloading(), k.reloads) << k.what;
    EXPECT_EQ(bot->selectWeaponIndex(), k.selected) << k.what;
  }

  // An unlimited weapon counts no reserve yet never runs dry: the bot keeps it.
  Fill(bot, 2, cat.shieldSword, 0, 0);
  // Gives the bot a filled slot to move on to. Without it, staying on slot 2 would prove nothing,
  // since a bot with no next weapon stays anyway.
  Fill(bot, 3, cat.gun, 10, 10);
  bot->ServerChangeWeapon(2);
  bot->botBrain()->Retaliate(target);
  Steps(5);
  EXPECT_EQ(bot->selectWeaponIndex(), 2);
  EXPECT_FALSE(bot->isReloading());
}

TEST_F(Bots, AnEnemyOutOfRangeIsDroppedWhenTheForgetTimeHasPassedSinceItWasFound) {
  SlotBot* bot = StillBot({0, 0, 0});
  // Equal bounds fix the noticing radius at 3. The target at 2 is found in the first step, and at
  // 40 it is well outside.
  bot->detectEnemyDistanceMin = bot->detectEnemyDistanceMax = 3;
  RecordingCharacter* target = Fighter({0, 0, 2});
  Step();
  ASSERT_EQ(bot->botBrain()->enemy(), target);
  // Finding an enemy sets this time, although no hit has landed. It is the moment from which the
  // forget time is counted.
  const double found = bot->botBrain()->lastAttackTime();
  // Far out of reach at once, and running away faster than the bot follows.
  double dropped = -1;
  for (int i = 0; i < 400 && dropped < 0; ++i) {
    // Placed anew before each step, relative to the bot, so the gap is 40 again however far the
    // bot has followed.
    target->transform().SetPosition(bot->transform().position() + engine::Vec3(0, 0, 40));
    Step();
    if (!bot->botBrain()->enemy()) dropped = world.time().unscaledTime();
  }
  ASSERT_GT(dropped, 0) << "never forgotten";
  // The drop is noticed at the end of a step, so the measured span may exceed the duration by a
  // frame or so; two frames are allowed.
  EXPECT_NEAR(dropped - found, bot->forgetEnemyDuration, 2 * FRAME);
  // Out of the noticing radius it is not picked up again.
  Steps(20);
  // The target still exists and is alive, so it is the distance that keeps it from being found
  // again.
  EXPECT_EQ(bot->botBrain()->enemy(), nullptr);
}

TEST_F(Bots, FindEnemyTakesTheFirstLivingCharacterTheRulesLetItHurtInOverlapOrder) {
  SlotBot* bot = StillBot({0, 0, 0});
  bot->detectEnemyDistanceMin = 5;
  RecordingCharacter* dead = Fighter({1, 0, 0});
  RecordingCharacter* spared = Fighter({0, 0, 1});
  RecordingCharacter* first = Fighter({-1, 0, 0});
  RecordingCharacter* second = Fighter({0, 0, -1});
  Fighter({0, 0, 12});  // out of reach
  dead->SetIsInvincible(false);
  dead->SetHp(0);
  TestRules* rules = nullptr;
  {
    engine::World::ConstructionScope construction(world);
    rules = world.CreateObject("Rules")->AddComponent<TestRules>();
  }
  // Set before the registration below, because from then on questions of the match are forwarded
  // through this pointer.
  rules->inner = gameplay;
  rules->untouchable = spared;
  game::IGameplayRules::Register(world, *rules, *rules);
  // Overlap queries see the physics world's own copy of the positions. No step has run since the
  // characters were placed, so the copy is brought up to date by hand, and again after each move
  // below.
  world.Service<engine::PhysicsWorld>().SyncTransforms();
  // Four characters stand at distance 1, so nearness cannot decide. The dead one and the spared
  // one come earlier in the overlap and are passed over, which leaves the third.
  EXPECT_EQ(bot->botBrain()->FindEnemy(), first);
  first->transform().SetPosition({0, 0, 30});
  world.Service<engine::PhysicsWorld>().SyncTransforms();
  EXPECT_EQ(bot->botBrain()->FindEnemy(), second);
  second->transform().SetPosition({0, 0, -30});
  world.Service<engine::PhysicsWorld>().SyncTransforms();
  EXPECT_EQ(bot->botBrain()->FindEnemy(), nullptr) << "only the dead and the spared are left";
}

TEST_F(Bots, PathsKeepToTheBotsAreasAndAnEmptyListAllowsThemAll) {
  // Two fields of area 0 joined by a strip of area 3.
  Box("WestField", {-7, -0.5f, 0}, {10, 1, 10}, 0);
  // West field, strip and east field span x from -12 to -2, -2 to 2 and 2 to 12. Their tops all
  // lie at height 0, so the three surfaces join and the area number is the only obstacle.
  Box("Strip", {0, -0.5f, 0}, {4, 1, 10}, 3);
  Box("EastField", {7, -0.5f, 0}, {10, 1, 10}, 0);
  SlotBot* bot = StillBot({-7, 0, 0});
  struct Case {
    std::vector<int> areas;
    bool crosses;
  };
  // The list holds area numbers in any order, not a mask. Leaving out 3 cuts the strip and with it
  // the way across. A number past 31 wraps round: 35 - 32 = 3.
  const Case cases[] = {{{0, 1, 2}, false}, {{}, true}, {{0, 3}, true}, {{35, 0}, true}};  // 35 is area 3
  for (const Case& k : cases) {
    bot->navigationAreas = k.areas;
    // The counter runs on over the cases, so each one compares with its value just before the
    // call.
    const int before = bot->botBrain()->fallbackPaths();
    bot->botBrain()->GetMovePaths({7, 0, 0});
    const auto& path = bot->botBrain()->lastPath();
    if (k.crosses) {
      ASSERT_FALSE(path.empty()) << k.areas.size() << " areas";
      EXPECT_NEAR(path.back().x, 7, 0.5f);
      EXPECT_EQ(bot->botBrain()->fallbackPaths(), before);
    } else {
      EXPECT_TRUE(path.empty());
      // A failed search leaves the path empty and counts one fallback; the bot then heads for the
      // requested point itself, ignoring the areas.
      EXPECT_EQ(bot->botBrain()->fallbackPaths(), before + 1);
      EXPECT_EQ(bot->botBrain()->targetPosition(), engine::Vec3(7, 0, 0)) << "straight at it";
    }
  }
}

TEST_F(Bots, ABotWalksAroundAWallToItsPointAndStaysThere) {
  Box("Field", {0, -0.5f, 0}, {30, 1, 30}, 0);
  // Covers x from -6 to 6 across the straight line from start to goal. The field reaches 15 on
  // either side, so there is room to pass at both ends.
  Box("Wall", {0, 1, 0}, {12, 2, 1});
  SlotBot* bot = MakeBot({0, 0, -5}, true);
  bot->characteristic = Characteristic::NoneAttack;
  bot->randomDashDurationMin = bot->randomDashDurationMax = 1000;
  bot->isFixRandomMoveAroundPoint = true;
  bot->fixRandomMoveAroundPoint = {0, 0, 5};
  // With a distance of 0 the random point around the centre is the centre itself, so the goal is
  // exactly (0, 0, 5) and the arrival can be measured.
  bot->fixRandomMoveAroundDistance = 0;
  size_t mostCorners = 0;
  bool arrived = false;
  for (int i = 0; i < 50 * 15 && !arrived; ++i) {
    Step();
    // The largest count is kept, since a path worked out near the goal is short again.
    mostCorners = std::max(mostCorners, bot->botBrain()->lastPath().size());
    const engine::Vec3 p = bot->transform().position();
    // The wall's footprint is |x| < 6, |z| < 0.5; the capsule's radius 0.45 keeps its centre off it.
    const float off = std::hypot(std::max(0.f, std::abs(p.x) - 6), std::max(0.f, std::abs(p.z) - 0.5f));
    // The value is the distance on the ground from the capsule's centre to the wall's footprint, 0
    // inside it. At x 7 and z 1 it is the hypotenuse of 1 and 0.5, about 1.12. Touching the wall
    // gives 0.45, so 0.3 allows for a little overlap.
    ASSERT_GT(off, 0.3f) << "into the wall at step " << i << ": " << p.x << "," << p.z;
    arrived = std::hypot(p.x, p.z - 5) < 0.3f;
  }
  EXPECT_TRUE(arrived) << "at " << bot->transform().position().x << "," << bot->transform().position().z;
  // A straight walk needs no more than two points, so a third one shows a bend.
  EXPECT_GE(mostCorners, 3u) << "the path turned round the wall's end";
  // A fallback would send the bot straight at the goal and so into the wall; none may be needed
  // here.
  EXPECT_EQ(bot->botBrain()->fallbackPaths(), 0);
}

TEST_F(Bots, ABotWhoseOriginSitsAboveTheMeshStillArrivesAndStops) {
  // A body-centred character: its origin stays a metre above every waypoint, which it can never close.
  Box("Field", {0, -0.5f, 0}, {30, 1, 30}, 0);
  SlotBot* bot = MakeBot({-4, 1.05f, 0}, false);
  bot->characteristic = Characteristic::NoneAttack;
  bot->randomDashDurationMin = bot->randomDashDurationMax = 1000;
  bot->isFixRandomMoveAroundPoint = true;
  bot->fixRandomMoveAroundPoint = {4, 0, 0};
  bot->fixRandomMoveAroundDistance = 0;
  // 250 steps for a way of 8 units. The bot is then expected to have stopped already, not just to
  // be passing by.
  Steps(50 * 5);
  const engine::Vec3 arrived = bot->transform().position();
  // Height is left out: measured in space, the distance to the goal would stay above a metre.
  EXPECT_NEAR(arrived.x, 4, 0.15f);
  EXPECT_NEAR(arrived.z, 0, 0.15f);
  Steps(50);
  EXPECT_LT(glm::length(bot->transform().position() - arrived), 0.15f) << "it stays instead of circling";
}

TEST_F(Bots, StatPointsAreSpentOneAStepOnTheWeightedOffers) {
  auto& content = world.Service<engine::Content>();
  auto* never = content.Add<game::CharacterAttributes>("NeverOffered");
  never->randomWeight = 0;
  // Large enough to be unmistakable if the zero weight were ever drawn.
  never->stats.addMaxHp = 1000;
  auto* armour = content.Add<game::CharacterAttributes>("MoreArmour");
  armour->randomWeight = 5;
  armour->stats.addMaxArmor = 7;
  TestRules* rules = nullptr;
  {
    engine::World::ConstructionScope construction(world);
    rules = world.CreateObject("Rules")->AddComponent<TestRules>();
  }
  rules->inner = gameplay;
  rules->offers = {never, armour};
  game::IGameplayRules::Register(world, *rules, *rules);
  // Created after the rules are registered, so its stat points are offered these two attributes
  // from the first step on.
  SlotBot* bot = StillBot({0, 0, 0});
  const int armourBefore = bot->addStats().addMaxArmor;
  bot->SetStatPoint(3);
  int steps = 0;
  // The limit of 10 ends the loop if points are not being spent, and the check below then fails
  // instead of the test hanging.
  while (bot->statPoint() > 0 && steps < 10) {
    Step();
    ++steps;
  }
  EXPECT_EQ(bot->statPoint(), 0);
  // Three points take three steps at one request each; the fourth leaves room for the last request
  // to arrive.
  EXPECT_LE(steps, 4) << "one request a step";
  EXPECT_EQ(bot->addStats().addMaxArmor, armourBefore + 3 * 7);
  EXPECT_EQ(bot->addStats().addMaxHp, 0) << "a weight of 0 is never drawn";
}

TEST_F(Bots, ADeadBotRespawnsByItselfWithItsStartStatsAgain) {
  SlotBot* bot = StillBot({0, 0, 0});
  // Changed after the bot was made, so the bonus can show up only when the start stats are applied
  // again at a respawn.
  bot->startAddStats.addMaxHp = 30;
  manager->allowRespawn = false;
  bot->SetIsInvincible(false);
  bot->SetHp(0);
  Steps(20);
  EXPECT_EQ(bot->hp(), 0) << "waits for the rule";
  // The bot's first spawn is counted too, so the difference is what matters.
  const int respawnsBefore = manager->respawns;
  manager->allowRespawn = true;
  // Nothing asks for the respawn here: the bot's own loop does so, and a single step is enough
  // once the rule agrees.
  Step();
  EXPECT_EQ(manager->respawns, respawnsBefore + 1);
  EXPECT_EQ(bot->hp(), bot->TotalHp());
  EXPECT_GE(bot->addStats().addMaxHp, 30);
}

TEST_F(Bots, APlayersOwnCharacterCanBeDrivenByTheBotLoop) {
  Box("Field", {0, -0.5f, 0}, {40, 1, 40}, 0);
  RecordingCharacter* player = Walker({0, 0, 0});
  RecordingCharacter* foe = Walker({2, 0, 0});
  BotSettings settings;
  // The foe stands 2 away, inside this radius, so it is found without a search.
  settings.detectEnemyDistanceMin = settings.detectEnemyDistanceMax = 4;
  player->EnableBotControl(settings);
  ASSERT_NE(player->botBrain(), nullptr);
  const engine::Vec3 start = player->transform().position();
  bool engaged = false;
  for (int i = 0; i < 250; ++i) {
    Step();
    // Remembered once seen, as the enemy may be dropped or changed later in the 250 steps.
    engaged = engaged || player->botBrain()->enemy() == foe;
  }
  EXPECT_TRUE(engaged);
  EXPECT_LT(foe->hp(), foe->TotalHp()) << "it attacked";
  EXPECT_GT(glm::length(player->transform().position() - start), 0.5f) << "it walked";

  player->DisableBotControl();
  EXPECT_EQ(player->botBrain(), nullptr);
  // One step without the brain, so that movement already under way can end before the resting
  // position is taken.
  Step();
  const engine::Vec3 stopped = player->transform().position();
  Steps(20);
  EXPECT_LT(glm::length(player->transform().position() - stopped), 0.05f) << "without input it stands";
  EXPECT_EQ(player->attackingActionId(), -1);
}

}  // namespace
}  // namespace chartest
