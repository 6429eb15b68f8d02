/*
 * Checks what single records do on their own: unlocking and buying an item, choosing attack
 * animations, picking a bot's equipment and drawing a match reward. Random choices are tested by
 * repeating the draw until a missing result is practically impossible, so no seed is needed. The
 * bot tests need a created catalogue because a bot's indexes refer to its available lists, while
 * the answers come back as hash ids.
 */
#include <gtest/gtest.h>

#include <set>

#include "CatalogueFixture.h"
#include "game/data/BotData.h"
#include "game/data/CharacterAttributes.h"
#include "game/data/MatchReward.h"
#include "game/data/WeaponData.h"

using data_test::CatalogueWorld;

TEST(ItemData, UnlockAndBuyOnce) {
  CatalogueWorld f;
  auto* free = f.Add<game::HeadData>("Free");
  auto* locked = f.Add<game::HeadData>("Locked", [](auto& h) {
    h.isLock = true;
    h.price = {"GOLD", 10};
  });
  EXPECT_TRUE(free->IsUnlock()) << "not locked: usable although never bought";
  EXPECT_FALSE(locked->IsUnlock());
  EXPECT_FALSE(locked->canBuyOnlyOnce);
  EXPECT_FALSE(locked->CanBuy()) << "no gold yet";
  EXPECT_TRUE(locked->canBuyOnlyOnce) << "asking sets the flag";
  game::MonetizationManager::Save()->AddCurrency("GOLD", 25);
  EXPECT_TRUE(locked->CanBuy());
  bool ok = false;
  // The result is checked straight after the call, so the callback has to run before Buy returns.
  // It writes to a local by reference and must not be kept for later.
  locked->Buy([&](bool success, const std::string&) { ok = success; });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(locked->IsUnlock());
  EXPECT_FALSE(locked->CanBuy()) << "an item is bought at most once";
  // 25 - 10 leaves 15 gold, enough for another purchase, so the refusal above comes from the item
  // being owned and not from a lack of money.
  EXPECT_EQ(game::MonetizationManager::Save()->GetCurrency("GOLD"), 15);
}

TEST(WeaponData, AttackAnimationsByActionIdLaterWins) {
  CatalogueWorld f;
  auto* w = f.Weapon("Sword", 2);
  w->attackAnimations = {{1, 0.5f, 0.2f, 1, false}, {2, 0.8f, 0.4f, 1, false}, {1, 0.9f, 0.3f, 2, true}};
  // Turns the authored list attackAnimations into the map AttackAnimations, whose name differs
  // only in its first letter. Id 1 appears twice and the later entry, 0.9 long, replaces the
  // first.
  w->SetupAnimations();
  ASSERT_EQ(w->AttackAnimations.size(), 2u);
  EXPECT_FLOAT_EQ(w->AttackAnimations.at(1).animationDuration, 0.9f);
  EXPECT_TRUE(w->AttackAnimations.at(1).isAnimationForLeftHandWeapon);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(w->GetRandomAttackAnimation().actionId);
  EXPECT_EQ(seen, (std::set<int>{1, 2}));
}

TEST(BotData, ChoicesByPositionOrAtRandom) {
  CatalogueWorld f;
  auto* rifle = f.Weapon("Rifle", 0);
  auto* shotgun = f.Weapon("Shotgun", 0);
  auto* pistol = f.Weapon("Pistol", 1);
  auto* h1 = f.Add<game::HeadData>("H1");
  auto* h2 = f.Add<game::HeadData>("H2");
  auto* h3 = f.Add<game::HeadData>("H3");
  f.Create([&](game::GameInstance& g) {
    g.weapons = {rifle, shotgun, pistol};
    g.heads = {h1, h2, h3};
  });
  game::BotData bot;
  bot.headDataIndex = 1;
  EXPECT_EQ(bot.GetSelectHead(), h2->GetHashId());
  EXPECT_EQ(bot.GetSelectCharacter(), 0) << "no characters: 0";
  // Both indexes lie just outside the three heads, one on each side.
  for (int index : {-1, 3}) {
    bot.headDataIndex = index;
    std::set<int> heads;
    for (int i = 0; i < 100; ++i) heads.insert(bot.GetSelectHead());
    EXPECT_EQ(heads.size(), 3u) << "index " << index << " picks at random on every call";
  }
  // Rifle and Shotgun share position 0: the later one wins and keeps position 0's first place.
  bot.weaponDataIndexes = {0, 2, 1};
  EXPECT_EQ(bot.GetSelectWeapons(), (std::vector<int>{shotgun->GetHashId(), pistol->GetHashId()}));
  // The argument is an index into the available weapons, not a place in weaponDataIndexes: entry 2
  // of that list holds 1, which would give the shotgun.
  EXPECT_EQ(bot.GetSelectWeapon(2), pistol);
}

TEST(BotData, NoWeaponsInTheCatalogueGivesNone) {
  CatalogueWorld f;
  f.Create([](game::GameInstance&) {});
  game::BotData bot;
  bot.weaponDataIndexes = {0, -1};
  EXPECT_EQ(bot.GetSelectWeapon(0), nullptr);
  // Neither the fixed index nor the random one finds a weapon, and both are left out instead of
  // adding a 0.
  EXPECT_TRUE(bot.GetSelectWeapons().empty());
}

TEST(MatchReward, DrawsByWeight) {
  CatalogueWorld f;
  game::MatchReward reward;
  EXPECT_TRUE(reward.RandomReward().currencies.empty()) << "no choices: an empty reward";
  reward.rewards.resize(2);
  reward.rewards[0].randomWeight = 0;
  reward.rewards[0].currencies = {{"GOLD", 1}};
  reward.rewards[1].randomWeight = 5;
  reward.rewards[1].currencies = {{"GOLD", 2}};
  // A weight of 0 must never be drawn, so all fifty draws give the second reward.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(reward.RandomReward().currencies.at(0).amount, 2);
}
