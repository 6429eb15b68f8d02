// arena --offline: a match against bots started straight from the command line. In a window it is
// simply started; headless it is played to its end on the virtual clock as fast as the CPU allows,
// with a progress line per game minute (on standard error, as every log line) and the final score
// table in ranking order (on standard output, or the result as JSON with --json).
#include <cstdio>
#include <string>
#include <vector>

#include "AppOptions.h"
#include "common/MatchReport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/OfflineMatch.h"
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

std::vector<game::BaseNetworkGameCharacter*> Present(game::GameNetworkManager& manager) {
  std::vector<game::BaseNetworkGameCharacter*> out;
  for (const auto& ref : manager.Characters())
    if (auto* c = ref.Get()) out.push_back(c);
  return out;
}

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

  LocalBotPilot pilot;
  pilot.Drive(world);

  MatchLedger ledger;
  // Game time counted in whole frames, so a minute is exactly 3000 of them.
  const long startFrame = frame;
  double played = 0, nextProgress = PROGRESS_EVERY;
  bool ended = false;
  while (true) {
    world.Step(MATCH_FRAME);
    ++frame;
    played = static_cast<double>(frame - startFrame) * MATCH_FRAME;
    pilot.Drive(world);
    ledger.Update(manager->GetSortedScores(), Present(*manager), frame);
    if (manager->IsMatchEnded()) {
      ended = true;
      break;
    }
    if (played + 1e-9 >= nextProgress) {
      LogMatchProgress(played, ledger);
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
                         MatchClock(played));
  engine::Log::Info("match {} after {}: {}", ended ? "ended" : "stopped", MatchClock(played),
                    ended ? "the rule's end" : "the time given");

  MatchResult result;
  result.scene = scene;
  result.rule = rule->name();
  result.seed = client.seed;
  result.played = played;
  result.ended = ended;
  result.ranking = ledger.Ranking(battleRoyale);
  result.winner = MatchWinner(*rule, result.ranking);
  PrintMatchResult(result, opt.match.json);
  return 0;
}
