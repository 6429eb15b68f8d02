/*
 * Folds successive score tables into a ranking that outlasts the characters, then names a winner
 * and prints the outcome. MatchLedger::Update merges each table and the present characters into
 * entries keyed by view id; the counts and Ranking read those entries, MatchWinner picks from a
 * ranking, and PrintMatchResult writes it out. A ranking holds pointers into the ledger, so the
 * ledger must outlive a result built from it, and a later Update changes what those pointers show.
 * LocalBotPilot stands apart: it puts the local character under bot control and searches the World
 * for a bot whose settings it can use.
 */
#include "common/MatchReport.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterEntity.h"
#include "game/data/GameInstance.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/MatchOutcome.h"
#include "game/network/BaseNetworkGameCharacter.h"

namespace {

std::string TeamName(uint8_t team) {
  return team == 1 ? "A" : team == 2 ? "B" : "-";
}

}  // namespace

std::string MatchClock(double seconds) {
  // The cast drops the fraction: 245.9 becomes 245, which is 4 minutes and 5 seconds, "4:05".
  const long s = static_cast<long>(seconds);
  return std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
}

void MatchLedger::Update(const std::vector<game::NetworkGameScore>& rows,
                         const std::vector<game::BaseNetworkGameCharacter*>& characters, long frame) {
  // Entries are never erased. Clearing the flag first means that whoever is missing from this
  // table counts as gone but keeps the last row.
  for (auto& [id, e] : entries_) e.present = false;
  order_.clear();
  for (const auto& row : rows) {
    Entry& e = entries_[row.viewId];
    e.row = row;
    e.present = true;
    order_.push_back(row.viewId);
  }
  for (game::BaseNetworkGameCharacter* c : characters) {
    if (!c) continue;
    auto it = entries_.find(c->ViewId());
    // The rows go in first because a character without one is skipped here; creating an entry for
    // it would raise Seen() with an empty row.
    if (it == entries_.end()) continue;
    it->second.bot = c->IsBot();
    const bool dead = c->IsDead();
    // Only the step from alive to dead sets the frame: a body that fell at 900 and still lies
    // there at 901 keeps 900. A death after a respawn overwrites it.
    if (dead && !it->second.dead) it->second.diedAt = frame;
    it->second.dead = dead;
  }
}

int MatchLedger::Alive() const {
  int n = 0;
  for (const auto& [id, e] : entries_) n += e.present && !e.dead;
  return n;
}

int MatchLedger::Kills() const {
  int n = 0;
  // Unlike Alive(), this includes those who are gone, so the total does not drop when a character
  // is removed.
  for (const auto& [id, e] : entries_) n += e.row.killCount;
  return n;
}

std::vector<const MatchLedger::Entry*> MatchLedger::Ranking(bool lastStanding) const {
  std::vector<const Entry*> out;
  // at() finds each id because Update enters the row before it records the order.
  for (int32_t id : order_) out.push_back(&entries_.at(id));
  std::vector<const Entry*> gone;
  for (const auto& [id, e] : entries_)
    if (!e.present) gone.push_back(&e);
  std::stable_sort(gone.begin(), gone.end(),
                   [](const Entry* a, const Entry* b) { return a->row.score > b->row.score; });
  out.insert(out.end(), gone.begin(), gone.end());
  if (lastStanding)
    std::stable_sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) {
      // Two entries not marked dead compare as equal, so the stable sort keeps their table order.
      // Among the dead the later frame wins: a fall at 1200 ranks above one at 900.
      if (a->dead != b->dead) return !a->dead;
      return a->dead && a->diedAt > b->diedAt;
    });
  return out;
}

void LogMatchProgress(double played, const MatchLedger& ledger) {
  engine::Log::Info("match {} alive {}/{} kills {}", MatchClock(played), ledger.Alive(), ledger.Seen(),
                    ledger.Kills());
}

std::string MatchWinner(const game::BaseNetworkGameRule& rule,
                        const std::vector<const MatchLedger::Entry*>& ranking) {
  // A battle royale's ranking already stands the last one standing first.
  if (dynamic_cast<const game::BattleRoyaleNetworkGameRule*>(&rule))
    return ranking.empty() ? std::string() : ranking.front()->row.playerName;
  // A team match goes on even with an empty ranking, since its outcome comes from the rule's team
  // totals and not from rows.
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

void PrintMatchResult(const MatchResult& result, bool json) {
  if (json) {
    nlohmann::ordered_json out;
    out["map"] = result.scene;
    out["rule"] = result.rule;
    out["seed"] = result.seed;
    // Rounds to the nearest second, while the table's clock cuts off: 59.6 gives 60 here and
    // "0:59" there.
    out["gameSeconds"] = static_cast<int64_t>(result.played + 0.5);
    out["ended"] = result.ended;
    out["winner"] = result.winner;
    out["scores"] = nlohmann::ordered_json::array();
    int rank = 0;
    for (const auto* e : result.ranking)
      out["scores"].push_back({{"name", e->row.playerName},
                               {"team", e->row.team},
                               {"rank", ++rank},
                               {"score", e->row.score},
                               {"kills", e->row.killCount},
                               {"assists", e->row.assistCount},
                               {"deaths", e->row.dieCount},
                               {"bot", e->bot}});
    std::printf("%s\n", out.dump(2).c_str());
    return;
  }
  std::printf("%s on %s (%s), seed %u: %s after %s\n", result.rule.c_str(), result.scene.c_str(),
              game::GameInstance::GetMapNameByScene(result.scene).c_str(), result.seed,
              result.ended ? "ended" : "stopped", MatchClock(result.played).c_str());
  std::printf("%4s  %-16s %4s %7s %6s %8s %7s\n", "rank", "name", "team", "score", "kills", "assists",
              "deaths");
  // Rank is the place in the list, so equal scores still get different numbers.
  int rank = 0;
  for (const auto* e : result.ranking)
    std::printf("%4d  %-16s %4s %7d %6d %8d %7d%s\n", ++rank, e->row.playerName.c_str(),
                TeamName(e->row.team).c_str(), e->row.score, e->row.killCount, e->row.assistCount,
                e->row.dieCount, e->bot ? "  bot" : "");
  std::printf("winner: %s\n", result.winner.empty() ? "none" : result.winner.c_str());
}

void LocalBotPilot::Drive(engine::World& world) {
  auto* local = dynamic_cast<game::CharacterEntity*>(game::BaseNetworkGameCharacter::Local());
  if (!local) return;
  // A new view id means another character, so the earlier tuning no longer counts. Plain bot
  // control is switched on at once, and the search below may refine it later.
  if (local->ViewId() != drivenView_) {
    drivenView_ = local->ViewId();
    tunedLikeBots_ = false;
    local->EnableBotControl();
  }
  if (tunedLikeBots_) return;
  // Looking through every component of the scene each frame cost a room without bots a tenth of its
  // frame; a bot arrives as a networked object, so the search waits for a new view (or a second).
  const size_t views = engine::NetworkService::Get(world).ViewIds().size();
  // The counter only advances while the number of views stays the same. After a miss 49 calls
  // return here and the 50th searches again; the SIZE_MAX start value lets the first call through.
  if (views == viewsAtMiss_ && ++framesSinceMiss_ < RETRY_FRAMES) return;
  if (const game::BotEntity* bot = world.FindObjectOfType<game::BotEntity>()) {
    local->EnableBotControl(static_cast<const game::BotSettings&>(*bot));
    tunedLikeBots_ = true;
    return;
  }
  viewsAtMiss_ = views;
  framesSinceMiss_ = 0;
}
