// The match reward: drawn once for a rank within the rule's table, handed out when the local player
// leaves a deathmatch, and credited once by the next menu scene.
#include <gtest/gtest.h>

#include "OfflineMatchFixture.h"
#include "engine/core/GameObject.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"
#include "game/match/MatchRewardHandler.h"

namespace {

using game::MatchRewardHandler;

// Builds a reward table in which the first amount belongs to rank 1, the second to rank 2 and so
// on. Each rank holds a single reward, so the weighted draw has one possible result and the tests
// can expect exact amounts.
std::vector<game::MatchReward> GoldByRank(std::initializer_list<int> amounts) {
  std::vector<game::MatchReward> table;
  for (int amount : amounts) {
    game::MatchReward rank;
    game::AdsReward reward;
    reward.currencies = {{"GOLD", amount}};
    reward.randomWeight = 1;
    rank.rewards = {reward};
    table.push_back(rank);
  }
  return table;
}

// Ranks count from 1 and 0 stands for nothing pending. With two entries, 0, -1 and 3 are all
// outside the table; rank 2 earns the second entry, 200.
TEST(MatchReward, OnlyARankWithinTheTableEarnsAndOnlyTheFirstWhileOneIsPending) {
  engine::World world;
  engine::WorldScope scope(world);
  const auto table = GoldByRank({300, 200});
  for (int rank : {0, -1, 3}) {
    MatchRewardHandler::SetRewards(rank, table);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 0) << "rank " << rank;
  }
  MatchRewardHandler::SetRewards(2, table);
  EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 2);
  MatchRewardHandler::SetRewards(1, table);
  EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 2) << "a pending reward is not replaced";
  ASSERT_EQ(MatchRewardHandler::lastMatchReward().currencies.size(), 1u);
  EXPECT_EQ(MatchRewardHandler::lastMatchReward().currencies[0].amount, 200);
}

// The handler's functions name no World, so the open WorldScope decides whose pending reward they
// work on. Going back to the first World must find its rank 1 and 300 untouched by what the second
// one stored.
TEST(MatchReward, APendingRewardBelongsToItsRuntimeAlone) {
  const auto table = GoldByRank({300, 200});
  engine::World first;
  engine::World second;
  {
    engine::WorldScope scope(first);
    MatchRewardHandler::SetRewards(1, table);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 1);
  }
  {
    engine::WorldScope scope(second);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 0) << "another runtime in the process has none pending";
    MatchRewardHandler::SetRewards(2, table);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 2);
  }
  engine::WorldScope scope(first);
  EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 1);
  EXPECT_EQ(MatchRewardHandler::lastMatchReward().currencies[0].amount, 300);
}

// An offline match with a currency to pay into. The monetization manager is created before the
// base SetUp, so it is already there when the catalogue and the scenes are prepared.
struct RewardedMatch : matchtest::OfflineMatch {
  game::MonetizationManager* money = nullptr;
  void SetUp() override {
    {
      engine::World::ConstructionScope construction(world);
      money = world.CreateObject("Monetization")->AddComponent<game::MonetizationManager>();
      money->currencies = {{"GOLD", 0, "Gold", "G"}};
    }
    OfflineMatch::SetUp();
  }
};

TEST_F(RewardedMatch, LeavingADeathmatchHandsOutTheLastRankOnceAndTheMenuCreditsItOnce) {
  rules.dm->rewards = GoldByRank({300, 200, 100});
  Play(rules.dm);
  LocalCharacter()->SetScore(50);  // first of three
  // The local rank comes with the score table, so at least one has to go out after the score was
  // set and before the player leaves.
  StepSeconds(1.5);
  ASSERT_EQ(game::BaseNetworkGameCharacter::LocalRank(), 1);
  manager->LeaveRoom();
  ASSERT_TRUE(StepUntil([&] { return world.activeScene() == "Menu"; }, 50));
  EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 1);
  EXPECT_EQ(game::BaseNetworkGameCharacter::LocalRank(), 0) << "the rank stays with its match";

  // Read after leaving the match, so the difference below is what the menu's handler credited.
  const int before = game::MonetizationManager::Save()->GetCurrency("GOLD");
  // The first handler pays out and sets the pending rank back to 0, which is why a second one has
  // nothing to credit.
  world.CreateObject("Rewards")->AddComponent<MatchRewardHandler>();
  Step();
  EXPECT_EQ(game::MonetizationManager::Save()->GetCurrency("GOLD"), before + 300);
  EXPECT_EQ(MatchRewardHandler::lastMatchRank(), 0);
  world.CreateObject("Rewards again")->AddComponent<MatchRewardHandler>();
  Step();
  EXPECT_EQ(game::MonetizationManager::Save()->GetCurrency("GOLD"), before + 300) << "credited once";
}

}  // namespace
