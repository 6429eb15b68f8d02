#pragma once
// The winner line of a printed match result: the team with more kills (then score) in a team match,
// else the one player with the best score, and "draw" when that best result is shared (a match
// nobody scored in reads as no win for whoever heads the table). A battle royale's winner is whoever
// stood last.
#include <string>
#include <vector>

#include "common/MatchReport.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/MatchOutcome.h"

inline std::string ResultWinner(const game::BaseNetworkGameRule& rule,
                                const std::vector<const MatchLedger::Entry*>& ranking) {
  if (dynamic_cast<const game::BattleRoyaleNetworkGameRule*>(&rule)) return MatchWinner(rule, ranking);
  if (ranking.empty() && !rule.IsTeamGameplay()) return {};
  game::MatchOutcome outcome;
  if (rule.IsTeamGameplay()) {
    outcome = game::MatchOutcome::FromTeams(rule.TeamKillA(), rule.TeamKillB(), rule.TeamScoreA(),
                                            rule.TeamScoreB());
  } else {
    std::vector<game::NetworkGameScore> rows;
    for (const MatchLedger::Entry* e : ranking) rows.push_back(e->row);
    outcome = game::MatchOutcome::FromScores(rows);
  }
  switch (outcome.kind) {
    case game::MatchOutcome::Kind::Team:
      return outcome.team == 1 ? "Team A" : "Team B";
    case game::MatchOutcome::Kind::Player:
      return outcome.winner.playerName;
    case game::MatchOutcome::Kind::Draw:
      break;
  }
  return "draw";
}
