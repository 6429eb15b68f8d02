// The game rules in offline play: the countdown and the limits, bots within the room's capacity and
// their teams, team assignment, and what each rule's respawn keeps or resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OfflineMatchFixture.h"
#include "game/data/GameInstance.h"

namespace {

using matchtest::OfflineMatch;

// Time scale is halved to tell the two clocks apart: ten real seconds must take off ten, where the
// scaled clock would take off five.
TEST_F(OfflineMatch, TheCountdownStepsOncePerSecondOfUnscaledTime) {
  Play(rules.dm);
  EXPECT_EQ(rules.dm->MatchTime(), 300);
  const float before = rules.dm->MatchTimeCountdown();
  ASSERT_GT(before, 295.f);
  world.time().SetTimeScale(0.5);  // the countdown runs on the unscaled clock
  StepSeconds(10);
  // Exact equality works because the countdown falls in whole steps of one: 500 frames of 0.02 s
  // make ten steps.
  EXPECT_EQ(rules.dm->MatchTimeCountdown(), before - 10);
  EXPECT_EQ(rules.dm->RemainsMatchTime(), before - 10);
  EXPECT_FALSE(rules.dm->IsMatchEnded());
}

// A match time of zero means no time limit. RemainsMatchTime is 0 from the start here, so a zero
// there does not by itself mean that the match is over.
TEST_F(OfflineMatch, WithoutAMatchTimeTheDeathmatchNeverEndsByTime) {
  rules.dm->matchTime = 0;
  Play(rules.dm);
  StepSeconds(5);
  EXPECT_EQ(rules.dm->RemainsMatchTime(), 0.f);
  EXPECT_FALSE(rules.dm->IsMatchEnded());
  EXPECT_FALSE(manager->IsMatchEnded());
}

TEST_F(OfflineMatch, AKillLimitEndsTheMatchAndTheKillFeedStaysLocal) {
  // Replaces the limit of 20 that indexing took from the default, so the two bots are just enough
  // victims.
  rules.dm->matchKill = 2;
  Play(rules.dm);
  auto* me = LocalCharacter();
  auto bots = matchtest::Bots(world);
  ASSERT_EQ(bots.size(), 2u);
  StepSeconds(2);  // past the spawn invincibility
  for (auto* bot : bots) {
    // The damage is far beyond a test character's hit points, so one hit is one kill and the
    // second bot brings the count to the limit of 2.
    ASSERT_TRUE(bot->ReceiveDamage(me, 100000));
    Step();
  }
  EXPECT_EQ(me->killCount(), 2);
  EXPECT_TRUE(rules.dm->IsMatchEnded());
  Step();  // the manager hears of it at its next frame
  EXPECT_TRUE(manager->IsMatchEnded());
  EXPECT_EQ(manager->kills.size(), 2u);
  EXPECT_EQ(manager->remoteKills, 0) << "offline play sends no remote call";
}

// Bots get the places the members leave free: 8 are wanted, 5 - 1 = 4 fit.
TEST_F(OfflineMatch, BotsFillTheRoomUpToItsCapacity) {
  // Set before Play, because Play creates the room.
  manager->maxConnections = 5;
  rules.ffa->botCount = 8;
  Play(rules.ffa);
  EXPECT_EQ(matchtest::Bots(world).size(), 4u) << "capacity 5 with one member";
  for (auto* bot : matchtest::Bots(world)) {
    EXPECT_FALSE(bot->playerName().empty());
    EXPECT_GT(bot->hp(), 0) << "a bot spawns as it is created";
    EXPECT_EQ(bot->hp(), bot->TotalHp());
    EXPECT_FALSE(bot->selectWeapons().empty());
    EXPECT_TRUE(bot->networkView()->IsRoomObject());
  }
}

TEST_F(OfflineMatch, BotsDrawnFromOneRecordGetNamesThatTellThemApart) {
  game::GameInstance::Singleton()->bots.resize(1);  // every bot is drawn from "Rex"
  // Five places less the player's own leave exactly the four bots the rule asks for.
  manager->maxConnections = 5;
  rules.ffa->botCount = 4;
  Play(rules.ffa);
  std::vector<std::string> names;
  for (auto* bot : matchtest::Bots(world)) names.push_back(bot->playerName());
  // Sorting makes the check independent of the order in which the bots are found. The first keeps
  // the plain name and the numbering begins at 2.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Rex", "Rex 2", "Rex 3", "Rex 4"}));
}

// The player is in team A before the bots are placed, so the count starts at 1-0. The first bot
// goes to B (1-1), the tie sends the second to A (2-1), the third to B (2-2) and the fourth to A
// (3-2).
TEST_F(OfflineMatch, TeamBotsJoinWhicheverTeamIsSmaller) {
  rules.tdm->botCount = 4;
  Play(rules.tdm);
  ASSERT_EQ(manager->GetTeam(*net().LocalPlayer()), game::TEAM_A);
  std::vector<uint8_t> teams;
  for (auto* bot : matchtest::Bots(world)) teams.push_back(bot->playerTeam());
  EXPECT_EQ(teams, (std::vector<uint8_t>{game::TEAM_B, game::TEAM_A, game::TEAM_B, game::TEAM_A}));
}

// The three bot counts of a row must add up to the five bots in the match, since they are used to
// walk the bot list without a bounds check.
struct TeamCase {
  int botsA, botsB, botsNone;
  uint8_t expected;
};

TEST_F(OfflineMatch, AMemberWithoutTeamJoinsTheSmallerTeamTiesGoToA) {
  rules.tdm->botCount = 5;
  Play(rules.tdm);
  auto bots = matchtest::Bots(world);
  ASSERT_EQ(bots.size(), 5u);
  const engine::NetworkPlayer& me = *net().LocalPlayer();
  for (const TeamCase& c :
       {TeamCase{3, 2, 0, game::TEAM_B}, TeamCase{2, 2, 1, game::TEAM_A}, TeamCase{1, 3, 1, game::TEAM_A}}) {
    size_t i = 0;
    for (int n = 0; n < c.botsA; ++n) bots[i++]->SetPlayerTeam(game::TEAM_A);
    for (int n = 0; n < c.botsB; ++n) bots[i++]->SetPlayerTeam(game::TEAM_B);
    for (int n = 0; n < c.botsNone; ++n) bots[i++]->SetPlayerTeam(game::TEAM_NONE);
    // Leaving first puts the player back among those without a team, so SetPlayerTeam has to
    // choose afresh from the bots' teams: 3-2 gives B, 2-2 gives A, 1-3 gives A.
    manager->LeaveTeam(me);
    manager->SetPlayerTeam(me);
    EXPECT_EQ(manager->GetTeam(me), c.expected) << c.botsA << " in A, " << c.botsB << " in B";
  }
}

// With a capacity of 10 a team may hold five. Five bots in B refuse the player; taking one out
// leaves four, and the same request succeeds.
TEST_F(OfflineMatch, ChangingTeamNeedsRoomInTheOtherHalf) {
  rules.tdm->botCount = 5;
  Play(rules.tdm);
  auto bots = matchtest::Bots(world);
  ASSERT_EQ(bots.size(), 5u);
  ASSERT_EQ(manager->RoomCapacity(), 10);
  const engine::NetworkPlayer& me = *net().LocalPlayer();
  manager->SetTeam(me, game::TEAM_A);
  for (auto* bot : bots) bot->SetPlayerTeam(game::TEAM_B);
  manager->ChangePlayerTeam();
  // The request gets two frames to take effect before the team is read.
  Steps(2);
  EXPECT_EQ(manager->GetTeam(me), game::TEAM_A) << "team B already holds half the room";
  bots[0]->SetPlayerTeam(game::TEAM_NONE);
  manager->ChangePlayerTeam();
  Steps(2);
  EXPECT_EQ(manager->GetTeam(me), game::TEAM_B);
}

// Two deaths are played through, the first followed by a respawn with the ad flag and the second
// by one without it.
TEST_F(OfflineMatch, AnAdRespawnKeepsProgressAndAPlainOneResetsIt) {
  Play(rules.ffa);
  auto* me = LocalCharacter();
  StepSeconds(2);
  me->SetScore(40);
  me->SetKillCount(3);
  me->SetExp(500);
  // The level follows from the experience just set. The assertion that it is above 1 makes both
  // later checks meaningful, that it is kept and that it falls back to 1.
  const int32_t level = me->level();
  ASSERT_GT(level, 1);
  me->SetHp(0);
  StepSeconds(1);
  me->ServerRespawn(true);
  EXPECT_TRUE(me->IsDead()) << "not before the respawn time has passed";
  // Together with the second above, six seconds have now passed since the death, and the same call
  // that was refused goes through.
  StepSeconds(5);
  me->ServerRespawn(true);
  ASSERT_FALSE(me->IsDead());
  EXPECT_EQ(me->watchAdsCount(), 1);
  EXPECT_EQ(me->score(), 40);
  EXPECT_EQ(me->level(), level);

  me->SetHp(0);
  // Score() is the value shown to players and score() the stored one; death changes the first and
  // leaves the second alone.
  EXPECT_EQ(me->Score(), 0) << "the free-for-all shows zero while dead";
  EXPECT_EQ(me->score(), 40);
  StepSeconds(5.5);
  me->ServerRespawn(false);
  ASSERT_FALSE(me->IsDead());
  EXPECT_EQ(me->score(), 0);
  EXPECT_EQ(me->killCount(), 0);
  EXPECT_EQ(me->level(), 1);
  EXPECT_EQ(me->exp(), 0);
  EXPECT_EQ(me->watchAdsCount(), 0);
}

// The respawn passes the ad flag on purpose: experience, level and armour are reset all the same,
// so the flag makes no difference under this rule.
TEST_F(OfflineMatch, ADeathmatchRespawnResetsProgressButKeepsTheScore) {
  Play(rules.dm);
  auto* me = LocalCharacter();
  StepSeconds(2);
  me->SetScore(40);
  me->SetExp(500);
  me->SetArmor(30);
  ASSERT_GT(me->level(), 1);
  me->SetHp(0);
  EXPECT_EQ(me->Score(), 40) << "the deathmatch shows the score while dead";
  StepSeconds(5.5);
  me->ServerRespawn(true);
  ASSERT_FALSE(me->IsDead());
  EXPECT_EQ(me->score(), 40);
  EXPECT_EQ(me->dieCount(), 1);
  EXPECT_EQ(me->level(), 1);
  EXPECT_EQ(me->armor(), 0);
  EXPECT_EQ(me->watchAdsCount(), 0) << "the ad flag is not used";
}

// Does by hand what Play does, but without setting a rule, so the room and the character exist
// before the rule arrives.
TEST_F(OfflineMatch, ARuleArrivingAfterTheSceneLoadedStartsThenAndOnlyOnce) {
  manager->PlayOffline();
  manager->CreateRoom();
  ASSERT_TRUE(StepUntil([&] { return LocalCharacter() && LocalCharacter()->isReady(); }, 200));
  EXPECT_EQ(manager->gameRule(), nullptr);
  EXPECT_FALSE(manager->MasterStarted());
  EXPECT_TRUE(matchtest::Bots(world).empty());
  EXPECT_TRUE(LocalCharacter()->CanRespawn({})) << "without a rule respawning is always allowed";

  manager->SetGameRule(rules.ffa);
  Steps(3);
  EXPECT_TRUE(manager->MasterStarted());
  EXPECT_EQ(matchtest::Bots(world).size(), 2u);
  // The same rule is set again; starting it twice would show as more than two bots.
  manager->SetGameRule(rules.ffa);
  Steps(3);
  EXPECT_EQ(matchtest::Bots(world).size(), 2u) << "a second arrival does not start the rule again";
}

}  // namespace
