#pragma once
// Who won a match, read from its final score table: in a team rule the team with more kills (more score
// between equal kills), otherwise the one player with the best score. A best result that two or more
// share is a draw (a match nobody scored in, two teams level), and so is a table with nobody on it.
// The battle royale ranks by who stands last instead, and has its own rank result.
#include <cstdint>
#include <string>
#include <vector>

#include "game/match/NetworkGameScore.h"

namespace game {

struct MatchOutcome {
  enum class Kind { Draw, Player, Team };
  Kind kind = Kind::Draw;
  NetworkGameScore winner;  // a player's win: the winning row
  uint8_t team = 0;         // a team's win: 1 (team A) or 2 (team B)

  bool IsDraw() const { return kind == Kind::Draw; }

  // Free for all: rows with a view id of 0 or less are not players and are passed over.
  static MatchOutcome FromScores(const std::vector<NetworkGameScore>& rows);
  static MatchOutcome FromTeams(int32_t killA, int32_t killB, int32_t scoreA, int32_t scoreB);
};

}  // namespace game
