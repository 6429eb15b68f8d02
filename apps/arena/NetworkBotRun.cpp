// arena --headless --connect HOST:PORT --bot: a player with nobody at the controls, playing one match
// on a self-hosted arena-server in real time with the same progress lines and final table as an
// offline match. The table is the last one the master client sent, in its order (by score, also in a
// battle royale), so every member of the room prints the same one.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AppOptions.h"
#include "common/MatchReport.h"
#include "common/NetworkBotSession.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/data/GameInstance.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/network/BaseNetworkGameCharacter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FRAME = 0.02;  // one physics step, paced to the wall clock
constexpr double PROGRESS_EVERY = 60;
// After the end: the last table travels to everyone (the master client hears its own) before leaving.
constexpr double LINGER = 1;
// Without --seconds a rule with no end (the free-for-all) stops here.
constexpr double DEFAULT_LIMIT = 3600;
constexpr int BAD_INPUT_EXIT = 2;

// Steps the World at the wall clock's pace, FRAME by FRAME; a run that falls behind by more than a
// second carries on from now instead of racing to catch up.
class RealTimeStepper {
 public:
  explicit RealTimeStepper(engine::World& world) : world_(world), start_(Clock::now()) {}
  void Step() {
    world_.Step(FRAME);
    ++frames_;
    const auto due = start_ + Elapsed();
    const auto now = Clock::now();
    if (due > now)
      std::this_thread::sleep_until(due);
    else if (now - due > std::chrono::seconds(1))
      start_ = now - Elapsed();
  }
  long frames() const { return frames_; }

 private:
  std::chrono::microseconds Elapsed() const {
    return std::chrono::microseconds(static_cast<long>(static_cast<double>(frames_) * FRAME * 1e6));
  }
  engine::World& world_;
  Clock::time_point start_;
  long frames_ = 0;
};

std::vector<game::BaseNetworkGameCharacter*> CharactersIn(engine::World& world) {
  return world.FindObjectsOfType<game::BaseNetworkGameCharacter>();
}

}  // namespace

int RunNetworkBot(const AppOptions& opt) {
  engine::World world;
  engine::WorldScope scope{world};
  game::ClientOptions client = opt.client;
  client.headless = true;
  if (!game::SetUpClient(world, client)) return 1;
  const std::string first = opt.scene.empty() ? world.FirstScene() : opt.scene;
  if (first.empty() || !world.LoadScene(first)) {
    engine::Log::Error("the start scene \"{}\" did not load", first);
    return 1;
  }
  world.Step(FRAME);  // the catalogue indexes its maps and rules

  NetworkBotSession::Settings settings;
  settings.host = opt.connectHost;
  settings.port = opt.connectPort;
  settings.room = opt.match.room;
  settings.map = opt.match.map;
  settings.rule = opt.match.rule;
  settings.bots = opt.match.bots;
  settings.matchSeconds = opt.match.seconds;
  NetworkBotSession session;
  std::string badInput;
  if (!session.Begin(world, settings, badInput)) {
    if (badInput.empty()) return 1;
    std::fprintf(stderr, "arena: %s\n", badInput.c_str());
    return BAD_INPUT_EXIT;
  }
  RealTimeStepper stepper(world);
  while (session.phase() != NetworkBotSession::Phase::Playing) {
    stepper.Step();
    session.Update();
    if (session.phase() == NetworkBotSession::Phase::Failed) {
      engine::Log::Error("{}", session.failure());
      session.Leave();
      return 1;
    }
  }
  game::GameNetworkManager& manager = *session.manager();
  game::BaseNetworkGameRule* rule = session.rule();
  const std::string scene = session.scene();
  engine::Log::Info("match: {} on {} ({}), seed {}, {} characters", rule ? rule->name() : "no rule", scene,
                    game::GameInstance::GetMapNameByScene(scene), client.seed, CharactersIn(world).size());
  if (!rule) {
    engine::Log::Error("the room's match on {} has no rule this build knows", scene);
    session.Leave();
    return 1;
  }

  MatchLedger ledger;
  const long startFrame = stepper.frames();
  const double limit = opt.match.seconds > 0 ? opt.match.seconds : DEFAULT_LIMIT;
  double played = 0, nextProgress = PROGRESS_EVERY;
  while (session.phase() == NetworkBotSession::Phase::Playing) {
    stepper.Step();
    session.Update();
    played = static_cast<double>(stepper.frames() - startFrame) * FRAME;
    ledger.Update(manager.LastScores(), CharactersIn(world), stepper.frames());
    if (played + 1e-9 >= nextProgress) {
      LogMatchProgress(played, ledger);
      nextProgress += PROGRESS_EVERY;
    }
    if (played + 1e-9 >= limit) break;
  }
  if (session.phase() == NetworkBotSession::Phase::Failed) {
    engine::Log::Error("left the match before it ended: {}", session.failure());
    session.Leave();
    return 1;
  }
  const bool ended = session.phase() == NetworkBotSession::Phase::Ended;
  // The final table may still be on its way (the master client hears its own a frame later).
  const auto over = Clock::now();
  while (Clock::now() - over < std::chrono::duration<double>(LINGER) &&
         engine::NetworkService::Get(world).InRoom()) {
    stepper.Step();
    ledger.Update(manager.LastScores(), CharactersIn(world), stepper.frames());
  }
  const bool eliminated = session.phase() == NetworkBotSession::Phase::Eliminated;
  engine::Log::Info("match {} after {}: {}",
                    ended        ? "ended"
                    : eliminated ? "left"
                                 : "stopped",
                    MatchClock(played),
                    ended        ? "the rule's end"
                    : eliminated ? "fallen with no way back, the room let go"
                                 : "the time given");

  MatchResult result;
  result.scene = scene;
  result.rule = rule->name();
  result.seed = client.seed;
  result.played = played;
  result.ended = ended;
  result.ranking = ledger.Ranking(false);
  // The team totals are the room's: read them before leaving it, or a member other than the master
  // client reads its own empty copies and calls a won match a draw.
  result.winner = MatchWinner(*rule, result.ranking);
  session.Leave();
  PrintMatchResult(result, opt.match.json);
  return 0;
}
