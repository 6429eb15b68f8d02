// A whole battle royale played headless, as `arena --headless --offline --map BRMap01 --rule BattleRoyale
// --bots 29` plays it: the real content, the menu scene, the offline room, 29 bots and the local
// player's character under the bot loop (30 characters), the zone, the aircraft and the drop, stepped
// on the virtual clock at 50 frames a game second from the first frame of the match to the rule's end,
// on the one thread the game runs on.
//
// Reported per seed: characters, game seconds played, wall and CPU seconds of the match (set-up and
// scene loads not counted), game seconds per wall second and per CPU second, the winner and whether
// the rule ended it; then the sums over all seeds and the machine's load average before and after.
// Game seconds per CPU second is the figure to compare on a busy machine: it does not count the time
// the thread waited for a core.
//
//   bench_headless_match                        seeds 1, 2 and 3
//   ARENA_BENCH_SEEDS="4 5" ARENA_BENCH_BOTS=49 bench_headless_match
// Environment: ARENA_BENCH_SEEDS, ARENA_BENCH_BOTS (bots beside the player, default 29), ARENA_BENCH_MAP
// and ARENA_BENCH_RULE (default BRMap01 and BattleRoyale), ARENA_BENCH_LIMIT (game seconds at most per
// match, default 1800).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "common/MatchReport.h"
#include "common/ServerProcessStat.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/GameRuntime.h"
#include "game/OfflineMatch.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/network/BaseNetworkGameCharacter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FRAME = 0.02;
constexpr double START_LIMIT = 30;  // game seconds for the match scene and the characters to appear

std::string EnvText(const char* name, const char* fallback) {
  const char* s = std::getenv(name);
  return s && *s ? s : fallback;
}

double EnvNumber(const char* name, double fallback) {
  const char* s = std::getenv(name);
  return s && *s ? std::atof(s) : fallback;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::vector<game::BaseNetworkGameCharacter*> Present(game::GameNetworkManager& manager) {
  std::vector<game::BaseNetworkGameCharacter*> out;
  for (const auto& ref : manager.Characters())
    if (auto* c = ref.Get()) out.push_back(c);
  return out;
}

struct Played {
  bool ok = false;
  std::string error;
  unsigned seed = 0;
  size_t characters = 0;
  double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0, setUpSeconds = 0;
  bool ended = false;
  std::string winner;
  double PerWall() const { return wallSeconds > 0 ? gameSeconds / wallSeconds : 0; }
  double PerCpu() const { return cpuSeconds > 0 ? gameSeconds / cpuSeconds : 0; }
};

// One match from a fresh World to the rule's end (or the limit).
Played PlayMatch(unsigned seed, const std::string& map, const std::string& ruleName, int bots, double limit) {
  Played p;
  p.seed = seed;
  const auto setUpStart = Clock::now();
  engine::World world;
  engine::WorldScope scope{world};
  game::ClientOptions client;
  client.headless = true;
  client.inMemoryPreferences = true;
  client.seed = seed;
  if (!game::SetUpClient(world, client) || !world.LoadScene(world.FirstScene())) {
    p.error = "the game could not start (see the log)";
    return p;
  }
  world.Step(FRAME);  // the catalogue indexes its maps and rules
  const game::OfflineMatchChoice choice = game::ChooseOfflineMatch(map, ruleName);
  if (!choice.ok()) {
    p.error = choice.error;
    return p;
  }
  game::GameNetworkManager* manager = game::StartOfflineMatch(world, choice, bots, seed);
  if (!manager) {
    p.error = "no network game manager to play the match";
    return p;
  }
  const std::string scene = choice.map->scene.sceneName;
  for (double waited = 0;
       !(world.activeScene() == scene && manager->MasterStarted() && game::BaseNetworkGameCharacter::Local());
       waited += FRAME) {
    if (waited > START_LIMIT) {
      p.error = "the match on " + scene + " did not start";
      return p;
    }
    world.Step(FRAME);
  }
  auto* rule = dynamic_cast<game::BaseNetworkGameRule*>(manager->gameRule());
  if (!rule) {
    p.error = "the match has no rule";
    return p;
  }
  const bool lastStanding = dynamic_cast<game::BattleRoyaleNetworkGameRule*>(rule) != nullptr;
  p.setUpSeconds = std::chrono::duration<double>(Clock::now() - setUpStart).count();

  LocalBotPilot pilot;
  MatchLedger ledger;
  long frames = 0;
  const double cpuStart = ThreadCpuSeconds();
  const auto wallStart = Clock::now();
  pilot.Drive(world);
  while (true) {
    world.Step(FRAME);
    ++frames;
    pilot.Drive(world);
    ledger.Update(manager->GetSortedScores(), Present(*manager), frames);
    if (manager->IsMatchEnded()) {
      p.ended = true;
      break;
    }
    if (static_cast<double>(frames) * FRAME >= limit || world.activeScene() != scene) break;
  }
  p.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
  p.cpuSeconds = ThreadCpuSeconds() - cpuStart;
  p.gameSeconds = static_cast<double>(frames) * FRAME;
  p.characters = ledger.Seen();
  p.winner = MatchWinner(*rule, ledger.Ranking(lastStanding));
  p.ok = true;
  return p;
}

std::vector<Played>& Matches() {
  static std::vector<Played> matches;
  return matches;
}

void BM_HeadlessMatch(benchmark::State& state) {
  const auto seed = static_cast<unsigned>(state.range(0));
  const std::string map = EnvText("ARENA_BENCH_MAP", "BRMap01");
  const std::string rule = EnvText("ARENA_BENCH_RULE", "BattleRoyale");
  const int bots = static_cast<int>(EnvNumber("ARENA_BENCH_BOTS", 29));
  const double limit = EnvNumber("ARENA_BENCH_LIMIT", 1800);
  Played p;
  for (auto _ : state) {
    p = PlayMatch(seed, map, rule, bots, limit);
    state.SetIterationTime(p.wallSeconds);
  }
  if (!p.ok) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  Matches().push_back(p);
  state.counters["characters"] = static_cast<double>(p.characters);
  state.counters["game_s"] = p.gameSeconds;
  state.counters["x_real_time"] = p.PerWall();
  state.counters["x_per_cpu_s"] = p.PerCpu();
}

void PrintTable(const std::string& loadBefore) {
  if (Matches().empty()) return;
  std::printf(
      "\n%s on %s headless, one thread, %.0f ms frames; the match from its first frame to its end\n\n",
      EnvText("ARENA_BENCH_RULE", "BattleRoyale").c_str(), EnvText("ARENA_BENCH_MAP", "BRMap01").c_str(),
      FRAME * 1000);
  std::printf("%5s %6s %8s %8s %8s %11s %11s %7s  %s\n", "seed", "chars", "game s", "wall s", "cpu s",
              "game/wall s", "game/cpu s", "set-up", "winner");
  double game = 0, wall = 0, cpu = 0;
  for (const Played& p : Matches()) {
    std::printf("%5u %6zu %8.1f %8.2f %8.2f %10.1fx %10.1fx %6.2fs  %s%s\n", p.seed, p.characters,
                p.gameSeconds, p.wallSeconds, p.cpuSeconds, p.PerWall(), p.PerCpu(), p.setUpSeconds,
                p.winner.c_str(), p.ended ? "" : " (stopped at the limit, not ended by the rule)");
    game += p.gameSeconds;
    wall += p.wallSeconds;
    cpu += p.cpuSeconds;
  }
  std::printf("%5s %6s %8.1f %8.2f %8.2f %10.1fx %10.1fx\n", "all", "", game, wall, cpu,
              wall > 0 ? game / wall : 0.0, cpu > 0 ? game / cpu : 0.0);
  std::printf("(game/wall s: simulated seconds per wall second; load average before %s, after %s)\n",
              loadBefore.c_str(), ServerProcessStat::MachineLoadText().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  std::vector<int64_t> seeds = {1, 2, 3};
  if (const char* list = std::getenv("ARENA_BENCH_SEEDS")) {
    seeds.clear();
    std::istringstream in(list);
    for (int64_t s; in >> s;) seeds.push_back(s);
  }
  auto* bench = benchmark::RegisterBenchmark("BM_HeadlessMatch", BM_HeadlessMatch);
  bench->ArgName("seed")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  for (int64_t s : seeds) bench->Arg(s);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string loadBefore = ServerProcessStat::MachineLoadText();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable(loadBefore);
  return 0;
}
