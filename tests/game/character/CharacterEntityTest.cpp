// The character on the master client: hits with and without armour, refused hits, deaths and kill
// rewards, the level curve, spawning and respawning, the timed bonuses the owner asks for, loadouts
// the master keeps only when the catalogue knows them, and the over-head display.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/character/CharacterMatchFixture.h"
#include "game/character/CharacterModel.h"
#include "game/economy/TimeSystem.h"
#include "game/match/TeamDeathMatchNetworkGameRule.h"

using namespace chartest;
using game::CharacterEntity;

namespace {

// The rate lowers the hit as a whole, while the share applies just to the points the armour
// absorbs. The last two fields are what is left of the armour and what is taken from the hit
// points.
struct HitCase {
  const char* name;
  float reduceRate;
  float armorShare;
  int32_t armor;
  int32_t damage;
  int32_t armorAfter;
  int32_t hpLoss;
};

TEST_F(CharacterMatch, HitsAreSharedBetweenArmourAndHitPoints) {
  // The armour loses the smaller of its points and the damage; the hit points lose the damage less
  // the share of the absorbed points, rounded up. With 30 armour and a hit of 100, 30 are
  // absorbed, the share is 15 and 85 get through. With 1 armour the share of 0.5 rounds to 1,
  // which leaves 99.
  const HitCase cases[] = {
      {"no armour takes the whole hit", 0, 0.5f, 0, 60, 0, 60},
      {"a hit that fits in the armour", 0, 0.5f, 50, 40, 10, 20},
      {"a hit that fills the armour exactly", 0, 0.5f, 40, 40, 0, 20},
      {"a hit larger than the armour: the rest reaches the hit points", 0, 0.5f, 30, 100, 0, 85},
      {"one point of armour takes one point of a big hit", 0, 0.5f, 1, 100, 0, 99},
      {"the reduction rounds the 32-bit product up: ceil(0.3 x 100) is 31", 0.3f, 0.5f, 0, 100, 0, 69},
      {"the reduction is capped at 0.6: ceil(0.6 x 50) is 31", 0.9f, 0.5f, 0, 50, 0, 19},
      {"the loss never turns into healing", 0.6f, 0.6f, 100, 100, 0, 0},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rates are set before the target exists, so its stats are worked out from this case's
    // values.
    gameplay->baseReduceDamageRate = c.reduceRate;
    gameplay->baseArmorReduceDamage = c.armorShare;
    // A new target per case starts at 100 hit points, so no damage carries over from the case
    // before.
    RecordingCharacter* target = Target();
    ASSERT_EQ(target->hp(), 100);
    target->SetArmor(c.armor);
    // Setting armour clamps it to the character's total, so this confirms that the case really
    // starts with the amount it names.
    ASSERT_EQ(target->armor(), c.armor);
    EXPECT_TRUE(target->ReceiveDamage(nullptr, c.damage));
    EXPECT_EQ(target->armor(), c.armorAfter);
    EXPECT_EQ(100 - target->hp(), c.hpLoss);
  }
}

TEST_F(CharacterMatch, RefusedHitsChangeNothing) {
  game::TeamDeathMatchNetworkGameRule teams;
  // The preparation is a function, not a finished target, because it must run after the loop has
  // reset the match flags; two of the four change those flags.
  struct Refusal {
    const char* name;
    std::function<CharacterEntity*()> prepare;
    CharacterEntity* attacker;
  };
  // A bot, because the team case gives it a team through its view id.
  auto* attacker = Spawn<TestBot>(cat.headA, cat.bodyB, {}, {}, BOT_TEMPLATE);
  ASSERT_NE(attacker, nullptr);
  const Refusal refusals[] = {
      {"a character with no hit points",
       [&]() -> CharacterEntity* {
         auto* c = Target();
         c->SetHp(0);
         return c;
       },
       attacker},
      {"an invincible character",
       [&]() -> CharacterEntity* {
         auto* c = Target();
         c->SetIsInvincible(true);
         return c;
       },
       attacker},
      {"after the match ended",
       [&]() -> CharacterEntity* {
         auto* c = Target();
         manager->matchEnded = true;
         return c;
       },
       attacker},
      {"a team mate in a team rule",
       [&]() -> CharacterEntity* {
         auto* c = Spawn<TestBot>(cat.headA, cat.bodyB, {}, {}, BOT_TEMPLATE);
         c->SetIsInvincible(false);
         manager->rule = &teams;
         manager->SetBotTeam(c->ViewId(), game::TEAM_A);
         manager->SetBotTeam(attacker->ViewId(), game::TEAM_A);
         return c;
       },
       attacker},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Both flags are put back before each preparation, so a case is refused for its own reason and
    // not for one left by the case before.
    manager->matchEnded = false;
    manager->rule = nullptr;
    CharacterEntity* target = r.prepare();
    // With armour at 0 a wrongly accepted hit could not be seen in it, so some is given first and
    // the values to compare are read afterwards.
    target->SetArmor(20);
    const int32_t hp = target->hp(), armor = target->armor(), deaths = target->dieCount();
    const int32_t attackerExp = attacker->exp();
    // 500 exceeds 100 hit points and 20 armour together. If the hit were let through, it would
    // kill, and the death count and the attacker's experience would change too.
    EXPECT_FALSE(target->ReceiveDamage(attacker, 500));
    EXPECT_EQ(target->hp(), hp);
    EXPECT_EQ(target->armor(), armor);
    EXPECT_EQ(target->dieCount(), deaths);
    EXPECT_EQ(attacker->exp(), attackerExp);
  }
  // Across teams the same hit lands, and after the end of a team match enemies can still be hurt.
  auto* enemy = Spawn<TestBot>(cat.headA, cat.bodyB, {}, {}, BOT_TEMPLATE);
  enemy->SetIsInvincible(false);
  manager->rule = &teams;
  // In a rule without teams an ended match refuses hits, as the third case above shows. Here the
  // end is set together with the team rule and the hit lands.
  manager->matchEnded = true;
  manager->SetBotTeam(enemy->ViewId(), game::TEAM_B);
  manager->SetBotTeam(attacker->ViewId(), game::TEAM_A);
  EXPECT_TRUE(enemy->ReceiveDamage(attacker, 30));
  // 100 less 30: there is no armour to share this hit.
  EXPECT_EQ(enemy->hp(), 70);
}

TEST_F(CharacterMatch, AKillRewardsTheKillerOnceAndCountsOneDeath) {
  // A curve from 5 to 50. The victim is at level 1, where the curve stands at its minimum, hence
  // the 5 expected below.
  gameplay->rewardCurrencies = {{"GOLD", {5, 50, 1.f}}};
  auto* killer = Spawn(cat.headA, cat.bodyB, {cat.gun->GetHashId()});
  killer->SetIsInvincible(false);
  game::CharacterStats rates;
  // Rates are added to 1, so 0.3 gives a factor of 1.3 for both experience and score.
  rates.addExpRate = 0.3f;
  rates.addScoreRate = 0.3f;
  killer->SetAddStats(rates);
  RecordingCharacter* victim = Target();
  // The balance is compared before and after, since it need not start at zero.
  const int goldBefore = Gold();

  EXPECT_TRUE(victim->ReceiveDamage(killer, 100));
  EXPECT_EQ(victim->hp(), 0);
  EXPECT_TRUE(victim->IsDead());
  EXPECT_EQ(victim->dieCount(), 1);
  // Level 1 victim: reward exp 8 and kill score 10, each times 1.3 and rounded up.
  EXPECT_EQ(killer->exp(), 11);
  // 10 times 1.3 is exactly 13 and stays so, while the experience of 8 times 1.3 is 10.4 and
  // becomes 11.
  EXPECT_EQ(killer->score(), 13);
  EXPECT_EQ(killer->killCount(), 1);
  EXPECT_EQ(manager->kills,
            (std::vector<std::string>{killer->playerName() + ">" + victim->playerName() + ":TestGun"}));
  // Experience and score are set within the hit itself. The currency is sent to the killer's owner
  // and needs steps to arrive.
  Steps(2);
  EXPECT_EQ(Gold() - goldBefore, 5)
      << "the currency curve at the victim's level, credited to the killer's owner";

  // A second hit on the dead character is refused: no second death, no second reward.
  EXPECT_FALSE(victim->ReceiveDamage(killer, 100));
  EXPECT_EQ(victim->dieCount(), 1);
  EXPECT_EQ(killer->killCount(), 1);
  EXPECT_EQ(killer->exp(), 11);
}

TEST_F(CharacterMatch, LifeLeechHealsOnlyALivingAttacker) {
  auto* attacker = Target();
  game::CharacterStats leech;
  leech.addDamageRateLeechHp = 0.5f;
  attacker->SetAddStats(leech);
  // Below the total, so that the healing has room and is not hidden by the clamp.
  attacker->SetHp(50);
  RecordingCharacter* target = Target();
  EXPECT_TRUE(target->ReceiveDamage(attacker, 41));
  // Half of 41 is 20.5, rounded up to 21, and 50 + 21 = 71.
  EXPECT_EQ(attacker->hp(), 71) << "half of 41, rounded up";

  // Killed while its shot was in flight: the hit still lands, but the leech must not revive it.
  attacker->SetHp(0);
  const int32_t deaths = attacker->dieCount();
  // A dead attacker is no reason to refuse a hit; only the healing depends on the attacker being
  // alive.
  EXPECT_TRUE(target->ReceiveDamage(attacker, 20));
  EXPECT_EQ(target->hp(), 100 - 41 - 20);
  EXPECT_EQ(attacker->hp(), 0);
  EXPECT_TRUE(attacker->IsDead());
  // A revived attacker could die a second time, so the unchanged count rules out a short return to
  // life as well.
  EXPECT_EQ(attacker->dieCount(), deaths);
}

TEST_F(CharacterMatch, HitPointsAreClampedAndTheFirstDeathIsCountedOnce) {
  RecordingCharacter* c = Target();
  c->SetHp(1000);
  EXPECT_EQ(c->hp(), c->TotalHp());
  // Below zero is held at zero, and this change from alive to dead is what counts the death.
  c->SetHp(-5);
  EXPECT_EQ(c->hp(), 0);
  EXPECT_EQ(c->dieCount(), 1);
  Steps(2);  // the owner notes the time of death too
  const double deathTime = c->deathTime();
  // Already dead, so setting zero or less again is no new death; otherwise each late write would
  // raise the count and move the time of death.
  c->SetHp(0);
  c->SetHp(-1);
  Steps(2);
  EXPECT_EQ(c->dieCount(), 1);
  EXPECT_EQ(c->deathTime(), deathTime);
  c->SetArmor(-3);
  EXPECT_EQ(c->armor(), 0);
  // Armour is bounded at both ends just like hit points, by zero and by the total of the stats.
  c->SetArmor(5000);
  EXPECT_EQ(c->armor(), c->TotalArmor());
}

// The experience is set on top of the start level; the last three fields are what remains once the
// climb has ended.
struct LevelCase {
  const char* name;
  int maxLevel;
  game::IntAttribute curve;
  int32_t startLevel;
  int32_t gainedExp;
  int32_t level;
  int32_t exp;
  int32_t statPoints;
};

TEST_F(CharacterMatch, ExperienceClimbsTheLevelCurve) {
  // min 10, max 100, growth 1 over 10 levels: leaving level n takes 10 n.
  const game::IntAttribute linear{10, 100, 1.f};
  // 35 at level 1: the need of 10 leads to level 2 with 25 left, the need of 20 to level 3 with 5
  // left, and 30 is out of reach. Two levels at 2 stat points give 4. In the last case the need is
  // 0, which any amount would meet for ever, so the climb has to stop there.
  const LevelCase cases[] = {
      {"not enough for a level", 10, linear, 1, 9, 1, 9, 0},
      {"one large gain climbs several levels", 10, linear, 1, 35, 3, 5, 4},
      {"exactly the need", 10, linear, 1, 10, 2, 0, 2},
      {"at the maximum experience just accumulates", 3, linear, 3, 500, 3, 500, 0},
      {"above the maximum (a scene with a lower one) nothing loops", 3, linear, 7, 999, 7, 999, 0},
      {"a curve step of no experience ends the climb", 10, game::IntAttribute{0, 0, 1.f}, 1, 50, 1, 50, 0},
  };
  gameplay->addingStatPoint = 2;
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Maximum and curve are read from the shared settings during the climb, so they are replaced
    // before the character gains anything.
    gameplay->maxLevel = c.maxLevel;
    gameplay->exp = c.curve;
    RecordingCharacter* ch = Target();
    // The level comes first, because setting the experience is what starts the climb and it
    // measures against the current level.
    ch->SetLevel(c.startLevel);
    ch->SetExp(c.gainedExp);
    EXPECT_EQ(ch->level(), c.level);
    EXPECT_EQ(ch->exp(), c.exp);
    EXPECT_EQ(ch->statPoint(), c.statPoints);
  }
}

TEST_F(CharacterMatch, AStatPointBuysAnOfferedAttributeOnly) {
  auto* offer = world.Service<engine::Content>().Add<game::CharacterAttributes>("TestVitality");
  offer->stats.addMaxHp = 25;
  // The offers are indexed when the gameplay manager is created: a fresh match scene for them.
  world.RegisterScene("Match2", [offer](engine::World& w, std::string&) {
    // The offers are assigned while this scope is open, so they are in place when the manager
    // comes to index them.
    engine::World::ConstructionScope scope(w);
    auto* gm = w.CreateObject("Gameplay")->AddComponent<game::GameplayManager>();
    gm->availableAttributes = {offer};
    return true;
  });
  world.LoadScene("Match2");
  Step();
  // The old manager went with the old scene, so the fixture's pointer is taken anew before
  // anything below uses it.
  gameplay = game::GameplayManager::Singleton();
  ASSERT_EQ(gameplay->attributes().count("TestVitality"), 1u);
  RecordingCharacter* c = Target();
  c->CmdAddAttribute("TestVitality");
  // The request goes over the network even in this local match, so its effect is seen only after
  // some steps.
  Steps(2);
  EXPECT_EQ(c->TotalHp(), 100) << "no stat point yet";
  c->SetStatPoint(1);
  // An unknown name is refused without touching the point, which the next request then spends.
  c->CmdAddAttribute("NoSuchOffer");
  Steps(2);
  EXPECT_EQ(c->statPoint(), 1);
  c->CmdAddAttribute("TestVitality");
  Steps(2);
  EXPECT_EQ(c->statPoint(), 0);
  // 100 base and the 25 of the attribute.
  EXPECT_EQ(c->TotalHp(), 125);
}

TEST_F(CharacterMatch, TheFirstReadySpawnsOnceWithFullHealthAndTheLoadout) {
  auto* c =
      Spawn(cat.headB, cat.bodyA, {cat.pistol->GetHashId(), cat.gun->GetHashId()}, {cat.cape->GetHashId()});
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->isReady());
  EXPECT_EQ(manager->respawns, 1);
  // The flag tells whether an advertisement was watched for the respawn; the first spawn passes
  // false.
  EXPECT_EQ(manager->respawnAds, std::vector<bool>{false});
  EXPECT_TRUE(c->isInvincible());
  // 100 base + 20 body + 7 cape; the held weapon is the lowest slot's.
  EXPECT_EQ(c->TotalHp(), 127);
  EXPECT_EQ(c->hp(), 127);
  EXPECT_EQ(c->TotalArmor(), 105);
  // The loadout names the pistol first, but the slot follows from the weapon's own position: the
  // gun goes to slot 0 and the pistol to slot 1.
  EXPECT_EQ(c->selectWeaponIndex(), 0);
  EXPECT_EQ(c->CurrentEquippedWeapon().weaponId, cat.gun->GetHashId());
  // The pistol is not in hand, yet its slot was filled as well: the spawn loads all slots, not
  // just the selected one.
  EXPECT_EQ(c->equippedWeapon(1).currentAmmo, 12);
  EXPECT_EQ(c->equippedWeapon(1).currentReserveAmmo, 48);
  EXPECT_EQ(ModelParts(*c), (std::vector<std::string>{"BodyModel", "head:HeadModelB", "weapon:GunModel",
                                                      "equipment0:CapeModel"}));

  c->CmdReady();
  Steps(3);
  EXPECT_EQ(manager->respawns, 1) << "a repeated ready spawns once";

  // Invincibility ends after its duration.
  Steps(static_cast<int>(gameplay->invincibleDuration / FRAME) + 2);
  // The steps above cover the duration in whole frames plus two, so rounding the division down
  // cannot end the wait too early.
  EXPECT_FALSE(c->isInvincible());
}

TEST_F(CharacterMatch, ARespawnRevivesTheLoadoutAndARefusedOneChangesNothing) {
  auto* c = Spawn(cat.headA, cat.bodyB, {cat.gun->GetHashId()});
  c->SetIsInvincible(false);
  // Spend some ammunition, then die.
  c->RpcUpdateEquippedWeaponsAmmo(0, 3, 0);
  // The ammunition was lowered to 3 rounds and no reserve just before; the 3 is the mark by which
  // a refused respawn can be told from a granted one.
  c->SetHp(0);
  ASSERT_TRUE(c->IsDead());

  manager->allowRespawn = false;
  c->CmdRespawn(false);
  Steps(3);
  EXPECT_TRUE(c->IsDead());
  // A respawn refills the magazine, so the unchanged 3 shows that nothing of it ran, not just that
  // the character stayed dead.
  EXPECT_EQ(c->equippedWeapon(0).currentAmmo, 3);
  EXPECT_FALSE(c->isInvincible());

  manager->allowRespawn = true;
  c->CmdRespawn(true);
  Steps(3);
  EXPECT_FALSE(c->IsDead());
  EXPECT_EQ(c->hp(), 100);
  EXPECT_TRUE(c->isInvincible());
  // The gun is back at 30 and 60, though the reserve had been empty at the time of death.
  EXPECT_EQ(c->equippedWeapon(0).currentAmmo, 30);
  EXPECT_EQ(c->equippedWeapon(0).currentReserveAmmo, 60);
  EXPECT_EQ(manager->respawnAds.back(), true) << "the watched ad travels to the rule";
  // The next death counts again.
  c->SetIsInvincible(false);
  // Invincibility from the respawn had to be ended first, or this hit would be refused. 100 is
  // exactly the full health.
  EXPECT_TRUE(c->ReceiveDamage(nullptr, 100));
  EXPECT_EQ(c->dieCount(), 2);
}

TEST_F(CharacterMatch, TheOwnersTimedBonusesAreTakenOncePerLifeWithinTheirAmounts) {
  // Created before the character, since the bonuses are asked for when the owner's character
  // spawns.
  auto* bonuses = world.CreateObject("Bonuses")->AddComponent<game::TimeSystem>();
  Step();
  // Bought in the menu: health, speed and scope; a demo time of 4 minutes left. The first tick of the
  // bonus clock comes after the spawn.
  bonuses->HealthBonusRemainTime = bonuses->SpeedBonusRemainTime = bonuses->ScopeBonusRemainTime = 600;
  // Derives the bonus flags from the remaining times; setting the times alone would not be enough.
  bonuses->RefreshFlags();
  bonuses->DemoTime = 240;

  // Instantiated by hand instead of with the fixture's helper, because the outline has to be
  // attached before the loadout is sent and the spawn follows.
  engine::GameObject* o = net().Instantiate(CHARACTER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  auto* c = o->GetComponent<RecordingCharacter>();
  // Only the player's own character template carries the outline highlight.
  auto* outline = o->AddComponent<engine::Outline>();
  outline->SetEnabled(false);
  c->PlayerOutline = outline;
  c->CmdInit(cat.headA->GetHashId(), cat.bodyB->GetHashId(), {}, {}, "");
  Steps(40);
  EXPECT_EQ(c->addStats().addMaxHp, 50);
  EXPECT_EQ(c->addStats().addMoveSpeed, 30);
  // The demo time gives one point per 120 seconds, 240 / 120 = 2, and the scope bonus adds 1.5, so
  // 3.5 in all.
  EXPECT_FLOAT_EQ(c->addStats().addWeaponReduceRecoil, 240 / 120.f + 1.5f);
  EXPECT_EQ(c->TotalHp(), 150);

  // Asking again in the same life, or for more than the menu can give, is ignored.
  engine::LogCapture log;
  // Sent as an owner might send it by itself: a huge demo time and every bonus flag set. The
  // master decides whether this life has already had its bonuses.
  game::MasterRPC(c->networkView(), &CharacterEntity::RpcServerAddBonuses, 100000, true, true, true, true);
  Steps(3);
  EXPECT_EQ(c->addStats().addMaxHp, 50);
  EXPECT_TRUE(log.Contains("already taken for this life"));

  // The next life takes them again, once.
  c->SetHp(0);
  // A respawn opens the bonuses again for one request. The owner's spawn notice triggers that
  // request, so none is sent by hand here.
  c->ServerRespawn(false);
  Steps(3);
  // Bonuses from earlier lives are kept and the new ones are added on top.
  EXPECT_EQ(c->addStats().addMaxHp, 50 + 50);
  game::MasterRPC(c->networkView(), &CharacterEntity::RpcServerAddBonuses, 0, true, true, true, true);
  Steps(3);
  EXPECT_EQ(c->addStats().addMaxHp, 100);

  // A request ahead of the spawn notice's is the one taken, and an inflated demo time counts as a new
  // player's at most (1200 s: 10 recoil).
  const game::CharacterStats before = c->addStats();
  c->SetHp(0);
  c->ServerRespawn(false);
  // Sent before any step runs, so it reaches the master ahead of the request that follows the
  // spawn notice. With all flags false it uses up this life's turn, and the later, genuine request
  // is ignored.
  game::MasterRPC(c->networkView(), &CharacterEntity::RpcServerAddBonuses, 100000, false, false, false,
                  false);
  Steps(3);
  EXPECT_EQ(c->addStats().addMaxHp, before.addMaxHp);
  // The time is cut to 1200 seconds, and 1200 / 120 = 10. The scope flag is false, so its 1.5 is
  // not added.
  EXPECT_FLOAT_EQ(c->addStats().addWeaponReduceRecoil, before.addWeaponReduceRecoil + 10.f);
}

TEST_F(CharacterMatch, TheOwnersOutlineLightsAtSpawnAndFollowsTheModel) {
  engine::GameObject* o = net().Instantiate(CHARACTER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  auto* c = o->GetComponent<RecordingCharacter>();
  auto* outline = o->AddComponent<engine::Outline>();
  // Switched off first, so that finding it on later can only come from the spawn.
  outline->SetEnabled(false);
  c->PlayerOutline = outline;
  // The outline's list is the mesh renderers of the model mounted now, not of an earlier body.
  auto outlined = [&] {
    std::vector<engine::MeshRenderer*> mine;
    // The list holds references that may outlive their renderers. Empty ones and those whose
    // object is being destroyed are left out, so that parts of a replaced body do not count.
    for (const auto& ref : outline->renderers)
      if (engine::MeshRenderer* r = ref.Get(); r && !r->gameObject().destroying()) mine.push_back(r);
    return mine;
  };
  c->CmdInit(cat.headA->GetHashId(), cat.bodyA->GetHashId(), {}, {}, "");
  Steps(40);
  ASSERT_TRUE(outline->enabled()) << "the owner's spawn switches the outline on";
  ASSERT_NE(c->characterModel(), nullptr);
  const auto modelRenderers =
      c->characterModel()->gameObject().GetComponentsInChildren<engine::MeshRenderer>(true);
  // Without this check a body with no renderers would make the comparison below pass on nothing.
  ASSERT_FALSE(modelRenderers.empty());
  for (engine::MeshRenderer* r : modelRenderers)
    EXPECT_NE(std::find(outlined().begin(), outlined().end(), r), outlined().end());

  // A new body while lit: the rim moves to the new parts at once.
  c->SetSelectCharacter(cat.bodyB->GetHashId());
  Steps(2);
  const auto newRenderers =
      c->characterModel()->gameObject().GetComponentsInChildren<engine::MeshRenderer>(true);
  for (engine::MeshRenderer* r : newRenderers)
    EXPECT_NE(std::find(outlined().begin(), outlined().end(), r), outlined().end());
  // Equal counts rule out extra entries, which looking up the new parts one by one would not
  // reveal.
  EXPECT_EQ(outlined().size(), newRenderers.size()) << "the old body's parts are gone from the list";
}

TEST_F(CharacterMatch, TheMasterKeepsOnlyLoadoutsTheCatalogueKnows) {
  engine::GameObject* o = net().Instantiate(CHARACTER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  auto* c = o->GetComponent<RecordingCharacter>();
  // Head and body are unknown, while the weapon and equipment lists mix one unknown id each with
  // known ones. This tells apart falling back to a default and dropping a single entry.
  c->CmdInit(12345, -7, {999, cat.pistol->GetHashId(), cat.gun->GetHashId()}, {4242, cat.belt->GetHashId()},
             "e");
  Steps(40);
  EXPECT_EQ(c->selectHead(), cat.headA->GetHashId()) << "an unknown head falls back to the first one";
  EXPECT_EQ(c->selectCharacter(), cat.bodyA->GetHashId());
  // The unknown id is dropped and the rest keeps its order. No default is added, since something
  // usable is left.
  EXPECT_EQ(c->selectWeapons(), (std::vector<int32_t>{cat.pistol->GetHashId(), cat.gun->GetHashId()}));
  EXPECT_EQ(c->selectCustomEquipments(), std::vector<int32_t>{cat.belt->GetHashId()});
  EXPECT_EQ(c->extra(), "e");
  EXPECT_NE(c->characterModel(), nullptr);

  // Nothing usable at all: the default loadout, one available weapon per position.
  engine::GameObject* o2 = net().Instantiate(CHARACTER_TEMPLATE, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  auto* c2 = o2->GetComponent<RecordingCharacter>();
  // The only weapon is unknown, so the list becomes empty once it is filtered, and that is what
  // brings in the default loadout.
  c2->CmdInit(cat.headB->GetHashId(), cat.bodyB->GetHashId(), {31337}, {}, "");
  Steps(40);
  EXPECT_EQ(c2->selectWeapons(), (std::vector<int32_t>{cat.gun->GetHashId(), cat.pistol->GetHashId(),
                                                       cat.shieldSword->GetHashId()}));
  // The weapons are replaced on their own; a valid head in the same request is kept.
  EXPECT_EQ(c2->selectHead(), cat.headB->GetHashId());
}

TEST_F(CharacterMatch, AnOwnerCannotHealByAskingAgain) {
  RecordingCharacter* c = Target();
  // Between zero and full, so that either healing or a respawn would be visible.
  c->SetHp(40);
  const int respawns = manager->respawns;
  engine::LogCapture log;
  // Every field differs from the first loadout, so a partial acceptance would show in the body or
  // the extra text.
  c->CmdInit(cat.headB->GetHashId(), cat.bodyA->GetHashId(), {}, {}, "again");
  c->CmdRespawn(false);
  Steps(3);
  EXPECT_EQ(c->hp(), 40);
  EXPECT_EQ(c->selectCharacter(), cat.bodyB->GetHashId()) << "the loadout is taken once";
  EXPECT_EQ(c->extra(), "");
  // The character is alive, so the request is refused before the rule's respawn is reached, even
  // though the rule itself would allow it.
  EXPECT_EQ(manager->respawns, respawns) << "a living character does not respawn";
  EXPECT_TRUE(log.Contains("a second loadout"));
}

TEST_F(CharacterMatch, OnlyTheFirstEquipmentOfAContainerIsWornAndCounted) {
  auto* c =
      Spawn(cat.headA, cat.bodyB, {},
            {cat.cape->GetHashId(), cat.wings->GetHashId(), cat.belt->GetHashId(), cat.charm->GetHashId()});
  // Four pieces but three containers: the cape and the wings both want container 0, and the first
  // in the list keeps it. The others are 1 and 5.
  ASSERT_EQ(c->customEquipmentDict().size(), 3u);
  EXPECT_EQ(c->customEquipmentDict().at(0), cat.cape);
  // Stats are summed over what is worn, not over what was asked for, so 100 + 7 and not 207.
  EXPECT_EQ(c->TotalHp(), 107) << "the cape's 7, not the wings' 100";
  // The charm's container 5 has no mount on the body: counted, but no model.
  EXPECT_EQ(ModelParts(*c), (std::vector<std::string>{"BodyModel", "head:HeadModelA", "equipment0:CapeModel",
                                                      "equipment1:BeltModel"}));
}

TEST_F(CharacterMatch, SwitchingSlotsSwapsTheHeldModelsAndTheLaunchPoint) {
  auto* c = Spawn(cat.headA, cat.bodyB,
                  {cat.gun->GetHashId(), cat.pistol->GetHashId(), cat.shieldSword->GetHashId()});
  game::CharacterModel* model = c->characterModel();
  ASSERT_NE(model, nullptr);
  // False stands for the right hand and true for the left.
  engine::GameObject* muzzle = model->TryGetDamageLaunchTransform(false);
  ASSERT_NE(muzzle, nullptr);
  EXPECT_EQ(muzzle->name(), "Muzzle");
  EXPECT_EQ(c->GetDamageLaunchTransform(false), muzzle);
  // With no model in the asked hand the launch point falls back to the character, so callers still
  // get an object to fire from.
  EXPECT_EQ(c->GetDamageLaunchTransform(true), &c->gameObject()) << "no left-hand model: the character's own";

  // Slot 2 holds a weapon with a shield, so the change has to replace the right-hand model and add
  // a second one.
  c->SetSelectWeaponIndex(2);
  Steps(2);
  EXPECT_EQ(ModelParts(*c), (std::vector<std::string>{"BodyModel", "head:HeadModelA", "weapon:PistolModel",
                                                      "weapon:ShieldModel"}));
  // The gun's muzzle must not be remembered after its model is gone; the new right-hand model has
  // none of its own.
  EXPECT_EQ(model->TryGetDamageLaunchTransform(false), nullptr);
  EXPECT_EQ(c->GetWeaponData(), cat.shieldSword);
}

TEST_F(CharacterMatch, TheOverheadShowsNameLevelAndHealth) {
  RecordingCharacter* c = Target();
  // Above 999, so that the thousands separator in the text is exercised.
  c->SetLevel(1234);
  c->SetHp(40);
  // The texts and the bar are refreshed during a step, not by the setters.
  Step();
  EXPECT_EQ(c->nameText->text, c->playerName());
  EXPECT_EQ(c->levelText->text, "1,234");
  EXPECT_EQ(c->hpText->text, "40/100");
  // 40 of 100 as a fraction, the same two numbers as in the text.
  EXPECT_FLOAT_EQ(c->hpFillImage->fillAmount, 0.4f);
  EXPECT_TRUE(c->hpBarContainer->activeSelf());
  c->SetHp(0);
  Step();
  EXPECT_FALSE(c->hpBarContainer->activeSelf());

  // Hidden in foliage: every renderer of the character and its model, also a model built later.
  c->SetIsHidding(true);
  // Changed while hidden, so the renderers of the new body did not exist when hiding was switched
  // on and have to be hidden as they are built.
  c->SetSelectCharacter(cat.bodyA->GetHashId());
  Steps(2);
  ASSERT_NE(c->characterModel(), nullptr);
  for (auto* r : c->gameObject().GetComponentsInChildren<engine::MeshRenderer>(true))
    if (!r->gameObject().destroying()) {
      // Renderers of the old body that is on its way out are skipped, because they may still be
      // found under the character.
      EXPECT_FALSE(r->enabled()) << r->gameObject().name();
    }
  // Takes effect at once: no step runs before the renderers are checked.
  c->SetIsHidding(false);
  for (auto* r : c->characterModel()->gameObject().GetComponentsInChildren<engine::MeshRenderer>(true))
    EXPECT_TRUE(r->enabled());
}

TEST_F(CharacterMatch, TheFirstLocalCharacterStaysLocal) {
  auto* first = Target();
  auto* second = Target();
  // Both characters belong to this client, so ownership alone does not decide; the one that came
  // first is not displaced.
  EXPECT_EQ(game::BaseNetworkGameCharacter::Local(), first);
  EXPECT_EQ(game::BaseNetworkGameCharacter::LocalViewId(), first->ViewId());
  EXPECT_NE(game::BaseNetworkGameCharacter::Local(), second);
  world.Destroy(&first->gameObject());
  // The destruction is carried out during a step, so the check comes after one.
  Step();
  // The second character is still there but does not move up; null is what callers have to expect
  // here.
  EXPECT_EQ(game::BaseNetworkGameCharacter::Local(), nullptr)
      << "a destroyed local character reads as absent";
}

}  // namespace
