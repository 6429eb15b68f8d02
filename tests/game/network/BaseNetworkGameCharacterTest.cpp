// The scoreboard side of every match character: ranking order, display values under the rule's
// show-zero flags, the increase notices that precede a stored counter, and team-coloured objects.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/character/CharacterMatchFixture.h"
#include "game/match/DeathMatchNetworkGameRule.h"
#include "game/match/IONetworkGameRule.h"

using namespace chartest;
using game::BaseNetworkGameCharacter;

namespace {

// Works on its own copy of the list, so a test can pass the characters in any order. A negative
// CompareTo means the left one ranks ahead; the strict < 0 gives std::sort the ordering it
// requires, in which a character is not before itself.
std::vector<int32_t> RankedViewIds(std::vector<BaseNetworkGameCharacter*> characters) {
  std::sort(characters.begin(), characters.end(), [](auto* a, auto* b) { return a->CompareTo(*b) < 0; });
  std::vector<int32_t> ids;
  for (auto* c : characters) ids.push_back(c->ViewId());
  return ids;
}

TEST_F(CharacterMatch, TheHigherScoreRanksFirstAndEqualScoresByViewId) {
  auto* a = Target();
  auto* b = Target();
  auto* c = Target();
  a->SetScore(5);
  b->SetScore(8);
  c->SetScore(5);
  ASSERT_LT(a->ViewId(), c->ViewId());
  // The list goes in as c, a, b so that the order must come from CompareTo: 8 leads, then the two
  // fives by view id.
  EXPECT_EQ(RankedViewIds({c, a, b}), (std::vector<int32_t>{b->ViewId(), a->ViewId(), c->ViewId()}));
  EXPECT_EQ(a->CompareTo(*a), 0);
}

TEST_F(CharacterMatch, ADeadCharacterShowsZeroOnlyWhereTheRuleSaysSo) {
  game::IONetworkGameRule showZero;
  game::DeathMatchNetworkGameRule showAll;
  auto* dead = Target();
  auto* alive = Target();
  manager->RegisterCharacter(*dead);
  manager->RegisterCharacter(*alive);
  dead->SetScore(7);
  dead->SetKillCount(2);
  dead->SetAssistCount(1);
  alive->SetScore(3);
  dead->SetHp(0);
  // The one death comes from SetHp(0) alone, as no die count was set by hand.
  const int32_t deaths = dead->dieCount();
  ASSERT_EQ(deaths, 1);

  // Only the rule pointer changes between the two halves. Reading 7 again under showAll proves
  // that showZero hides the counters without clearing them.
  manager->rule = &showZero;
  EXPECT_EQ(dead->Score(), 0);
  EXPECT_EQ(dead->KillCount(), 0);
  EXPECT_EQ(dead->AssistCount(), 0);
  EXPECT_EQ(dead->DieCount(), 0);
  EXPECT_EQ(dead->score(), 7) << "the raw counter keeps its value for late joiners";
  // Ranking follows the displayed score: here the dead character's 0 loses to 3, while under
  // showAll its 7 wins.
  EXPECT_EQ(RankedViewIds({dead, alive}), (std::vector<int32_t>{alive->ViewId(), dead->ViewId()}));

  manager->rule = &showAll;
  EXPECT_EQ(dead->Score(), 7);
  EXPECT_EQ(dead->KillCount(), 2);
  EXPECT_EQ(dead->DieCount(), 1);
  EXPECT_EQ(RankedViewIds({alive, dead}), (std::vector<int32_t>{dead->ViewId(), alive->ViewId()}));
}

TEST_F(CharacterMatch, TheManagerHearsOfARiseBeforeTheCounterIsStored) {
  auto* c = Target();
  manager->RegisterCharacter(*c);
  // Drops whatever was noted earlier, so the list compared below begins with the first SetScore.
  manager->notices.clear();
  c->SetScore(5);
  c->SetScore(8);
  c->SetScore(8);
  c->SetScore(0);
  c->SetKillCount(1);
  c->ResetKillCount();
  c->SetAssistCount(4);
  c->SetDieCount(2);
  // The "was" value shows the counter at the time of the notice, so 5 to 8 must read "+3 (was 5)";
  // storing first would give 8. The repeated 8, the falls to 0 and the changes to assists and
  // deaths add no entry.
  EXPECT_EQ(manager->notices,
            (std::vector<std::string>{"score +5 (was 0)", "score +3 (was 5)", "kill +1 (was 0)"}));
  EXPECT_EQ(c->score(), 0);
  EXPECT_EQ(c->killCount(), 0);
  EXPECT_EQ(c->assistCount(), 4);
}

TEST_F(CharacterMatch, TeamObjectsShowTheCharactersTeam) {
  auto* bot = Spawn<TestBot>(cat.headA, cat.bodyB, {}, {}, BOT_TEMPLATE);
  engine::GameObject* none = world.CreateObject("NoTeam", &bot->gameObject());
  engine::GameObject* a = world.CreateObject("TeamA", &bot->gameObject());
  engine::GameObject* b = world.CreateObject("TeamB", &bot->gameObject());
  bot->noTeamObjects = {none};
  bot->teamAObjects = {a};
  bot->teamBObjects = {b};
  Step();
  EXPECT_TRUE(none->activeSelf());
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  bot->SetPlayerTeam(game::TEAM_B);
  EXPECT_EQ(bot->playerTeam(), game::TEAM_B);
  EXPECT_EQ(manager->GetBotTeam(bot->ViewId()), game::TEAM_B);
  // The team reads back at once from the character and the manager, but the objects are checked
  // after a frame has run.
  Step();
  EXPECT_FALSE(none->activeSelf());
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
}

}  // namespace
