#pragma once
// What a headless match run prints, whether the match is played offline on the virtual clock or
// through a server in real time: a progress line per game minute (clock, characters alive, kills so
// far) and the final score table in ranking order, as text or as JSON for scripts.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/match/NetworkGameScore.h"

namespace engine {
class World;
}
namespace game {
class BaseNetworkGameCharacter;
class BaseNetworkGameRule;
}  // namespace game

// A match's length in whole seconds as a clock, "4:05".
std::string MatchClock(double seconds);

// Every character seen during the match, with its last known row: battle-royale bots are removed a few
// seconds after they die, and their line must stay in the table.
class MatchLedger {
 public:
  struct Entry {
    game::NetworkGameScore row;
    bool bot = false;
    bool dead = false;
    bool present = true;
    long diedAt = -1;  // frame of the death that put it out (battle royale)
  };

  // A score table in ranking order (the manager's own, or the last one the master client sent), and
  // the characters present now, at `frame`.
  void Update(const std::vector<game::NetworkGameScore>& rows,
              const std::vector<game::BaseNetworkGameCharacter*>& characters, long frame);

  int Alive() const;
  int Kills() const;
  size_t Seen() const { return entries_.size(); }
  // Ranking order: the table's order of those present, then those gone by score; with
  // `lastStanding` (battle royale) the living first, then the fallen, the last to fall first.
  std::vector<const Entry*> Ranking(bool lastStanding) const;

 private:
  std::map<int32_t, Entry> entries_;
  std::vector<int32_t> order_;
};

// "match 1:00 alive 7/8 kills 12", logged once per game minute.
void LogMatchProgress(double played, const MatchLedger& ledger);

// The final result of one match as the run saw it.
struct MatchResult {
  std::string scene;  // the map's scene name
  std::string rule;   // the rule asset's name
  unsigned seed = 0;
  double played = 0;   // game seconds
  bool ended = false;  // by the rule's end (else stopped by the time given)
  std::string winner;  // "Team A", "Team B", "draw", a player's name, or "" for none
  std::vector<const MatchLedger::Entry*> ranking;
};

// The winner line of a printed result: the team with more kills (then score) in a team match, else
// the one player with the best score, and "draw" when that best result is shared (a match nobody
// scored in is no win for whoever heads the table); a battle royale's is whoever stood last.
std::string MatchWinner(const game::BaseNetworkGameRule& rule,
                        const std::vector<const MatchLedger::Entry*>& ranking);

// Writes the result on standard output: the JSON alone with `json`, else the table.
void PrintMatchResult(const MatchResult& result, bool json);

// Headless, nobody is at the controls: the local player's character plays under the bot loop, with the
// tuning of the match's bots when there are any (a battle royale's come with the drop). Call it every
// frame: a new local character (after a respawn) is taken over as well.
class LocalBotPilot {
 public:
  void Drive(engine::World& world);

 private:
  static constexpr int RETRY_FRAMES = 50;
  int32_t drivenView_ = 0;
  bool tunedLikeBots_ = false;
  size_t viewsAtMiss_ = SIZE_MAX;  // views in the room when no bot was found
  int framesSinceMiss_ = 0;
};
