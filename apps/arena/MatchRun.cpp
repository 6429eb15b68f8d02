// arena --offline: a match against bots started straight from the command line. In a window it is
// simply started; headless it is played to its end on the virtual clock as fast as the CPU allows,
// with a progress line per game minute (on standard error, as every log line) and the final score
// table in ranking order (on standard output, or the result as JSON with --json).
#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "AppOptions.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/OfflineMatch.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterEntity.h"
#include "game/data/GameInstance.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/IBattleRoyaleZone.h"
#include "game/network/BaseNetworkGameCharacter.h"

namespace {

// One physics step per frame: the match's own clock, independent of any display.
constexpr double MATCH_FRAME = 0.02;
constexpr double PROGRESS_EVERY = 60;
// A match whose scene and characters are not there after this long never started.
constexpr double START_TIMEOUT = 30;
// Without --seconds a rule with no end (the free-for-all) stops here.
constexpr double DEFAULT_LIMIT = 3600;
constexpr int BAD_INPUT_EXIT = 2;

std::string Clock(double seconds) {
  const long s = static_cast<long>(seconds);
  return std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
}

std::string TeamName(uint8_t team) {
  return team == 1 ? "A" : team == 2 ? "B" : "-";
}

// Every character seen during the match, with its last known row: battle-royale bots are removed a few
// seconds after they die, and their line must stay in the table.
struct Ledger {
  struct Entry {
    game::NetworkGameScore row;
    bool bot = false;
    bool dead = false;
    bool present = true;
    long diedAt = -1;  // frame of the death that put it out (battle royale)
  };
  std::map<int32_t, Entry> entries;
  std::vector<int32_t> order;  // the manager's ranking of those present, best first

  void Update(game::GameNetworkManager& manager, long frame) {
    std::vector<game::NetworkGameScore> rows = manager.GetSortedScores();
    for (auto& [id, e] : entries) e.present = false;
    order.clear();
    for (const auto& row : rows) {
      Entry& e = entries[row.viewId];
      e.row = row;
      e.present = true;
      order.push_back(row.viewId);
    }
    for (const auto& ref : manager.Characters()) {
      game::BaseNetworkGameCharacter* c = ref.Get();
      if (!c) continue;
      auto it = entries.find(c->ViewId());
      if (it == entries.end()) continue;
      it->second.bot = c->IsBot();
      const bool dead = c->IsDead();
      if (dead && !it->second.dead) it->second.diedAt = frame;
      it->second.dead = dead;
    }
  }

  int Alive() const {
    int n = 0;
    for (const auto& [id, e] : entries) n += e.present && !e.dead;
    return n;
  }
  int Kills() const {
    int n = 0;
    for (const auto& [id, e] : entries) n += e.row.killCount;
    return n;
  }

  // Ranking order: the manager's order of those present; in battle royale the living first, then the
  // fallen, the last to fall first.
  std::vector<const Entry*> Ranking(bool lastStanding) const {
    std::vector<const Entry*> out;
    for (int32_t id : order) out.push_back(&entries.at(id));
    std::vector<const Entry*> gone;
    for (const auto& [id, e] : entries)
      if (!e.present) gone.push_back(&e);
    std::stable_sort(gone.begin(), gone.end(),
                     [](const Entry* a, const Entry* b) { return a->row.score > b->row.score; });
    out.insert(out.end(), gone.begin(), gone.end());
    if (lastStanding)
      std::stable_sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) {
        if (a->dead != b->dead) return !a->dead;
        return a->dead && a->diedAt > b->diedAt;
      });
    return out;
  }
};

}  // namespace

int StartCommandLineMatch(engine::World& world, const MatchOptions& match, unsigned seed) {
  engine::WorldScope scope{world};  // the catalogue and the manager are this World's
  if (!game::GameInstance::Singleton()) {
    engine::Log::Error("the start scene \"{}\" has no catalogue of maps and rules to start a match from",
                       world.activeScene());
    return 1;
  }
  std::string map = match.map;
  if (map.empty()) {
    const auto& maps = game::GameInstance::Singleton()->maps;
    if (!maps.empty()) map = maps.front().scene.sceneName;
  }
  const game::OfflineMatchChoice choice = game::ChooseOfflineMatch(map, match.rule);
  if (!choice.ok()) {
    std::fprintf(stderr, "arena: %s\n", choice.error.c_str());
    return BAD_INPUT_EXIT;
  }
  if (!game::StartOfflineMatch(world, choice, match.bots, seed)) return 1;
  return 0;
}

int RunHeadlessMatch(const AppOptions& opt) {
  engine::World world;
  engine::WorldScope scope{world};
  game::ClientOptions client = opt.client;
  client.headless = true;
  if (!game::SetUpClient(world, client)) return 1;
  const std::string first = StartScene(world, opt);
  if (first.empty() || !world.LoadScene(first)) {
    engine::Log::Error("the start scene \"{}\" did not load", first);
    return 1;
  }
  world.Step(MATCH_FRAME);  // the catalogue indexes its maps and rules
  if (const int status = StartCommandLineMatch(world, opt.match, client.seed); status != 0) return status;
  auto* manager = game::GameNetworkManager::Singleton();
  game::BaseNetworkGameRule* rule =
      manager ? dynamic_cast<game::BaseNetworkGameRule*>(manager->gameRule()) : nullptr;
  if (!rule) return 1;
  const std::string scene = manager->onlineScene.sceneName;
  const bool battleRoyale = dynamic_cast<game::BattleRoyaleNetworkGameRule*>(rule) != nullptr;
  const double limit = opt.match.seconds > 0 ? opt.match.seconds : DEFAULT_LIMIT;

  // Wait for the match scene and the rule to start here.
  long frame = 0;
  const double asked = world.time().time();
  while (!(world.activeScene() == scene && manager->MasterStarted() &&
           game::BaseNetworkGameCharacter::Local())) {
    if (world.time().time() - asked > START_TIMEOUT || world.quitRequested()) {
      engine::Log::Error("the match on {} did not start within {:.0f} game seconds", scene, START_TIMEOUT);
      return 1;
    }
    world.Step(MATCH_FRAME);
    ++frame;
  }
  if (battleRoyale && !world.FindObjectOfType<game::IBattleRoyaleZone>(true))
    engine::Log::Warning(
        "{} has no zone controller: the bots come with the drop, so this battle royale cannot end", scene);
  engine::Log::Info("match: {} on {} ({}), seed {}, {} characters", rule->name(), scene,
                    game::GameInstance::GetMapNameByScene(scene), client.seed, manager->Characters().size());

  // Headless, nobody is at the controls: the local player's character plays under the bot loop, with
  // the tuning of the match's bots when there are any (a battle royale's come with the drop).
  int32_t drivenView = 0;
  bool tunedLikeBots = false;
  auto driveLocalCharacter = [&] {
    auto* local = dynamic_cast<game::CharacterEntity*>(game::BaseNetworkGameCharacter::Local());
    if (!local) return;
    if (local->ViewId() != drivenView) {
      drivenView = local->ViewId();
      tunedLikeBots = false;
      local->EnableBotControl();
    }
    if (tunedLikeBots) return;
    if (const game::BotEntity* bot = world.FindObjectOfType<game::BotEntity>()) {
      local->EnableBotControl(static_cast<const game::BotSettings&>(*bot));
      tunedLikeBots = true;
    }
  };
  driveLocalCharacter();

  Ledger ledger;
  // Game time counted in whole frames, so a minute is exactly 3000 of them.
  const long startFrame = frame;
  double played = 0, nextProgress = PROGRESS_EVERY;
  bool ended = false;
  while (true) {
    world.Step(MATCH_FRAME);
    ++frame;
    played = static_cast<double>(frame - startFrame) * MATCH_FRAME;
    driveLocalCharacter();
    ledger.Update(*manager, frame);
    if (manager->IsMatchEnded()) {
      ended = true;
      break;
    }
    if (played + 1e-9 >= nextProgress) {
      engine::Log::Info("match {} alive {}/{} kills {}", Clock(played), ledger.Alive(), ledger.entries.size(),
                        ledger.Kills());
      nextProgress += PROGRESS_EVERY;
    }
    if (played + 1e-9 >= limit || world.quitRequested()) break;
    if (world.activeScene() != scene) {
      engine::Log::Error("the match left its scene {} for {} before it ended", scene, world.activeScene());
      return 1;
    }
  }
  if (!ended && opt.match.seconds <= 0)
    engine::Log::Warning("the rule {} has no end; stopped after {} game seconds", rule->name(),
                         Clock(played));
  engine::Log::Info("match {} after {}: {}", ended ? "ended" : "stopped", Clock(played),
                    ended ? "the rule's end" : "the time given");

  const auto ranking = ledger.Ranking(battleRoyale);
  std::string winner;
  if (rule->IsTeamGameplay()) {
    const int a = rule->TeamKillA(), b = rule->TeamKillB();
    const int sa = rule->TeamScoreA(), sb = rule->TeamScoreB();
    winner = a > b || (a == b && sa > sb) ? "Team A" : b > a || (a == b && sb > sa) ? "Team B" : "draw";
  } else if (!ranking.empty()) {
    winner = ranking.front()->row.playerName;
  }

  if (opt.match.json) {
    nlohmann::ordered_json out;
    out["map"] = scene;
    out["rule"] = rule->name();
    out["seed"] = client.seed;
    out["gameSeconds"] = static_cast<int64_t>(played + 0.5);
    out["ended"] = ended;
    out["winner"] = winner;
    out["scores"] = nlohmann::ordered_json::array();
    int rank = 0;
    for (const auto* e : ranking)
      out["scores"].push_back({{"name", e->row.playerName},
                               {"team", e->row.team},
                               {"rank", ++rank},
                               {"score", e->row.score},
                               {"kills", e->row.killCount},
                               {"assists", e->row.assistCount},
                               {"deaths", e->row.dieCount},
                               {"bot", e->bot}});
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
  }
  std::printf("%s on %s (%s), seed %u: %s after %s\n", rule->name().c_str(), scene.c_str(),
              game::GameInstance::GetMapNameByScene(scene).c_str(), client.seed, ended ? "ended" : "stopped",
              Clock(played).c_str());
  std::printf("%4s  %-16s %4s %7s %6s %8s %7s\n", "rank", "name", "team", "score", "kills", "assists",
              "deaths");
  int rank = 0;
  for (const auto* e : ranking)
    std::printf("%4d  %-16s %4s %7d %6d %8d %7d%s\n", ++rank, e->row.playerName.c_str(),
                TeamName(e->row.team).c_str(), e->row.score, e->row.killCount, e->row.assistCount,
                e->row.dieCount, e->bot ? "  bot" : "");
  std::printf("winner: %s\n", winner.empty() ? "none" : winner.c_str());
  return 0;
}
