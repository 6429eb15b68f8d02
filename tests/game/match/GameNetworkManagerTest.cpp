// The network game manager in offline play: the rule starts with the match, the local player spawns
// with the saved loadout, score tables and the clock are applied here without a remote call.
#include <gtest/gtest.h>

#include "OfflineMatchFixture.h"
#include "game/data/PlayerSave.h"

namespace {

using matchtest::OfflineMatch;

// Play spawns the character from whatever the save holds at that moment, so all four settings go
// in first. The character then carries hash ids rather than the saved numbers: head 1 comes out as
// headB's id, character 0 as bodyA's.
TEST_F(OfflineMatch, TheRuleStartsWithTheMatchAndThePlayerSpawnsWithTheSavedLoadout) {
  game::PlayerSave::SetHead(1);
  game::PlayerSave::SetCharacter(0);
  game::PlayerSave::SetWeapons({{0, 0}, {1, 1}});
  game::PlayerSave::SetCustomEquipments({{0, 0}, {1, 2}});
  Play(rules.dm);
  EXPECT_EQ(manager->gameRule(), rules.dm);
  EXPECT_TRUE(manager->MasterStarted());
  // The two come from the deathmatch's defaultBotCount in AddRules, which indexing turned into
  // botCount during SetUp.
  EXPECT_EQ(matchtest::Bots(world).size(), 2u);
  auto* me = LocalCharacter();
  EXPECT_EQ(me->selectHead(), cat.headB->GetHashId());
  EXPECT_EQ(me->selectCharacter(), cat.bodyA->GetHashId());
  EXPECT_EQ(me->selectWeapons(), (std::vector<int32_t>{cat.gun->GetHashId(), cat.pistol->GetHashId()}));
  EXPECT_EQ(me->selectCustomEquipments(),
            (std::vector<int32_t>{cat.cape->GetHashId(), cat.belt->GetHashId()}));
  EXPECT_EQ(manager->Characters().size(), 3u) << "the player and both bots are registered";
}

}  // namespace

namespace {

using matchtest::OfflineMatch;

// The expected order is worked out from the view ids, because nothing in the test fixes whether
// the player or the bot got the lower one.
TEST_F(OfflineMatch, ScoreTablesComeOncePerSecondInRankingOrderWithoutARemoteCall) {
  Play(rules.dm);
  auto bots = matchtest::Bots(world);
  ASSERT_EQ(bots.size(), 2u);
  auto* me = LocalCharacter();
  me->SetScore(10);
  bots[1]->SetScore(10);  // a tie with the player: the lower view id ranks first
  // Dropping the tables recorded during Play leaves those sent after the scores were set.
  manager->tables.clear();
  StepSeconds(3);
  // Three seconds cover three sends, or a fourth when one falls right at the edge of the span.
  ASSERT_GE(manager->tables.size(), 3u);
  ASSERT_LE(manager->tables.size(), 4u);
  // A send can happen only on a frame, so the gap may miss one second by up to a frame of 0.02 s;
  // the tiny extra term absorbs rounding of the doubles.
  for (size_t i = 1; i < manager->tables.size(); ++i)
    EXPECT_NEAR(manager->tables[i].at - manager->tables[i - 1].at, 1.0, FRAME + 1e-9);
  const auto& last = manager->tables.back();
  EXPECT_FALSE(last.remote) << "offline play applies the table here";
  ASSERT_EQ(last.rows.size(), 3u);
  const bool meFirst = me->ViewId() < bots[1]->ViewId();
  EXPECT_EQ(last.rows[0].viewId, meFirst ? me->ViewId() : bots[1]->ViewId());
  EXPECT_EQ(last.rows[1].viewId, meFirst ? bots[1]->ViewId() : me->ViewId());
  // No score was set for bots[0], so it ranks below the two tied at 10.
  EXPECT_EQ(last.rows[2].playerName, bots[0]->playerName());
  EXPECT_EQ(last.rows[0].score, 10);
  EXPECT_EQ(game::BaseNetworkGameCharacter::LocalRank(), meFirst ? 1 : 2);
  EXPECT_GT(manager->RemainsMatchTime(), 290.f) << "the clock is applied here too";
}

// A table sent in the end frame must not be followed by another, so the count taken there is
// compared again three seconds later.
TEST_F(OfflineMatch, TheFrameTheRuleEndsSendsOneLastTableAndStatusAndNothingFollows) {
  // Written after indexing, so it replaces the default of 300 for this match.
  rules.dm->matchTime = 3;
  Play(rules.dm);
  // 300 frames are 6 s, twice the match time. StepUntil stops in the frame where the flag turns,
  // which is why the end time can be compared with the current clock.
  ASSERT_TRUE(StepUntil([&] { return manager->IsMatchEnded(); }, 300));
  const size_t tables = manager->tables.size();
  EXPECT_TRUE(rules.dm->IsMatchEnded());
  EXPECT_EQ(rules.dm->MatchTimeCountdown(), 0.f);
  EXPECT_EQ(manager->RemainsMatchTime(), 0.f);
  EXPECT_NEAR(manager->MatchEndedAt(), world.time().unscaledTime(), 1e-9);
  EXPECT_NEAR(manager->tables.back().at, manager->MatchEndedAt(), 1e-9)
      << "the final table, in the end frame";
  StepSeconds(3);
  EXPECT_EQ(manager->tables.size(), tables);
}

}  // namespace

namespace {

struct OfflineNameCase {
  const char* nickname;  // already set before the match ("" for none)
  const char* profile;   // the profile's stored name
  const char* shown;
};

class OfflinePlayerName : public OfflineMatch, public ::testing::WithParamInterface<OfflineNameCase> {};

}  // namespace

// The fallback is "Player" when both sources are empty; otherwise the one that is set is shown, on
// the character and in its table row alike.
TEST_P(OfflinePlayerName, TheRankingNamesTheOfflinePlayer) {
  net().SetNickname(GetParam().nickname);
  game::PlayerSave::SetPlayerName(GetParam().profile);
  Play(rules.dm);
  EXPECT_EQ(LocalCharacter()->playerName(), GetParam().shown);
  manager->tables.clear();
  // One and a half seconds are enough for at least one of the once-per-second tables to arrive
  // after the clearing.
  StepSeconds(1.5);
  ASSERT_FALSE(manager->tables.empty());
  bool found = false;
  for (const auto& row : manager->tables.back().rows)
    if (row.viewId == LocalCharacter()->ViewId()) {
      found = true;
      EXPECT_EQ(row.playerName, GetParam().shown);
    }
  EXPECT_TRUE(found) << "the player's row is in the table";
}

// Tests are named by index because the strings may be empty, and GoogleTest accepts only
// non-empty, unique names of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, OfflinePlayerName,
                         ::testing::Values(OfflineNameCase{"", "", "Player"},
                                           OfflineNameCase{"", "Ann", "Ann"},
                                           OfflineNameCase{"Zoe", "", "Zoe"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });
