// Who won a match, from its final score table or its team totals; a shared best result is a draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/match/MatchOutcome.h"
#include "game/network/RoomState.h"

namespace {

using game::MatchOutcome;
using game::NetworkGameScore;

// Fills the id, the name and the score; the remaining fields keep their defaults.
NetworkGameScore Row(int32_t viewId, const char* name, int32_t score) {
  NetworkGameScore row;
  row.viewId = viewId;
  row.playerName = name;
  row.score = score;
  return row;
}

// A winner needs the best score alone, not a positive one: a single player with 0 wins, three
// players with 0 draw, and -5 beats -10. Rows with view id 0 or -1 are passed over, so their 90
// points do not keep Ann from winning with 20.
TEST(MatchOutcome, TheOneBestScoreWinsAndASharedBestIsADraw) {
  struct Case {
    const char* what;
    std::vector<NetworkGameScore> rows;
    const char* winner;  // nullptr: a draw
  };
  const Case cases[] = {
      {"nobody scored", {Row(3, "Rex", 0), Row(5, "Ann", 0), Row(7, "Kai", 0)}, nullptr},
      {"the top two level", {Row(3, "Rex", 40), Row(5, "Ann", 40), Row(7, "Kai", 10)}, nullptr},
      {"a level pair below the best", {Row(3, "Rex", 50), Row(5, "Ann", 40), Row(7, "Kai", 40)}, "Rex"},
      {"the best last in the table", {Row(3, "Rex", 10), Row(5, "Ann", 20), Row(7, "Kai", 30)}, "Kai"},
      {"alone in the match", {Row(3, "Rex", 0)}, "Rex"},
      {"an empty table", {}, nullptr},
      {"rows that are no players", {Row(0, "", 90), Row(-1, "", 90), Row(4, "Ann", 20)}, "Ann"},
      {"negative scores", {Row(3, "Rex", -10), Row(5, "Ann", -5)}, "Ann"},
  };
  for (const Case& k : cases) {
    const MatchOutcome outcome = MatchOutcome::FromScores(k.rows);
    if (!k.winner) {
      EXPECT_TRUE(outcome.IsDraw()) << k.what << ": " << outcome.winner.playerName;
      continue;
    }
    // Stops the test before the winner's name is read from an outcome that is not about a player.
    ASSERT_EQ(outcome.kind, MatchOutcome::Kind::Player) << k.what;
    EXPECT_EQ(outcome.winner.playerName, k.winner) << k.what;
  }
}

// Kills decide first and score only breaks a tie. At 20-12 team A wins although its score is 100
// to 300; at 7-7 a score of 30 to 40 gives it to B, and 35 to 35 leaves a draw.
TEST(MatchOutcome, TeamsWinByKillsThenByScore) {
  struct Case {
    int32_t killA, killB, scoreA, scoreB;
    uint8_t team;  // TEAM_NONE: a draw
  };
  const Case cases[] = {
      {0, 0, 0, 0, game::TEAM_NONE}, {20, 12, 100, 300, game::TEAM_A}, {5, 9, 90, 10, game::TEAM_B},
      {7, 7, 40, 30, game::TEAM_A},  {7, 7, 30, 40, game::TEAM_B},     {7, 7, 35, 35, game::TEAM_NONE},
  };
  for (const Case& k : cases) {
    const MatchOutcome outcome = MatchOutcome::FromTeams(k.killA, k.killB, k.scoreA, k.scoreB);
    // Checked for each row, so a win reported as a draw fails as surely as the reverse.
    EXPECT_EQ(outcome.IsDraw(), k.team == game::TEAM_NONE) << k.killA << "-" << k.killB;
    if (k.team != game::TEAM_NONE) {
      EXPECT_EQ(outcome.kind, MatchOutcome::Kind::Team);
      EXPECT_EQ(outcome.team, k.team) << k.killA << "-" << k.killB << " " << k.scoreA << "-" << k.scoreB;
    }
  }
}

}  // namespace
