/*
 * Reads a winner out of final results, leaving the default Draw in place whenever nobody stands
 * alone at the top.
 */
#include "game/match/MatchOutcome.h"

#include "game/network/RoomState.h"

namespace game {

MatchOutcome MatchOutcome::FromScores(const std::vector<NetworkGameScore>& rows) {
  MatchOutcome out;
  const NetworkGameScore* best = nullptr;
  bool shared = false;
  for (const NetworkGameScore& row : rows) {
    if (row.viewId <= 0) continue;
    if (!best || row.score > best->score) {
      best = &row;
      // A new best wipes out an earlier tie: 3, 3, 5 has one winner, while 5, 3, 5 stays shared.
      shared = false;
    } else if (row.score == best->score) {
      shared = true;
    }
  }
  if (!best || shared) return out;
  out.kind = Kind::Player;
  out.winner = *best;
  return out;
}

MatchOutcome MatchOutcome::FromTeams(int32_t killA, int32_t killB, int32_t scoreA, int32_t scoreB) {
  MatchOutcome out;
  if (killA == killB && scoreA == scoreB) return out;
  out.kind = Kind::Team;
  out.team = killA > killB || (killA == killB && scoreA > scoreB) ? TEAM_A : TEAM_B;
  return out;
}

}  // namespace game
