// Bot cost per frame, headless: 50 bots on a 60 x 60 map with 40 box obstacles and a navigation mesh,
// in an offline room with its gameplay manager, stepped at 50 frames a second. Once with every bot
// deciding and walking (destinations, paths, enemies, dashes, turns), once with the same bots standing
// still (the decision loop switched off, everything else alike); the run ends with their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshArea.h"
#include "engine/nav/Navigation.h"
#include "engine/network/NetworkService.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterTestKit.h"
#include "game/match/GameplayManager.h"
#include "game/network/SimpleNetworkManager.h"

namespace {

// Two registered benchmarks call BotFrames, which builds a fresh BotScene outside the timed loop
// and then times single world steps. The scene takes its obstacles and spawn points from
// generators with fixed seeds, so both runs load the same map and differ only in the flag that
// disables bot control. RatioReporter keeps each benchmark's time while the library prints its
// table, and main prints the comparison once both have finished.
constexpr int BOTS = 50;
constexpr int OBSTACLES = 40;
constexpr double FRAME = 0.02;
constexpr const char* BENCH_BOT_TEMPLATE = "BenchBot";

// The fixed seed repeats the same sequence in each run. The unsigned state wraps at 2^32; dropping
// its low 8 bits leaves 24, which a float holds exactly, so Next stays in [0, 1) and never rounds
// up to 1.
struct Lcg {
  uint32_t s = 4242;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
};

engine::GameObject* BuildBot(engine::World& w) {
  engine::GameObject* o = chartest::BuildCharacter<game::BotEntity>(w, BENCH_BOT_TEMPLATE);
  engine::World::ConstructionScope scope(w);
  auto* body = o->AddComponent<engine::Rigidbody>();
  body->SetFreezeRotation(true);
  auto* capsule = o->AddComponent<engine::CapsuleCollider>();
  // Centre 1 with height 2 spans y 0 to 2, so the object's origin is at the feet and a spawn at y
  // 0 stands on the floor.
  capsule->center = {0, 1, 0};
  capsule->radius = 0.45f;
  capsule->height = 2;
  o->SetLayer(game::GameInstance::DEFAULT_CHARACTER_LAYER);
  auto* bot = o->GetComponent<game::BotEntity>();
  bot->detectEnemyDistanceMin = 6;
  bot->detectEnemyDistanceMax = 7;
  bot->randomMoveDistanceMin = 4;
  bot->randomMoveDistanceMax = 8;
  return o;
}

void BuildMap(engine::World& w) {
  engine::World::ConstructionScope build(w);
  auto* floor = w.CreateObject("Floor");
  // The box is 1 thick, so a centre at -0.5 puts its top face at y 0.
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->size = {60, 1, 60};
  floor->AddComponent<engine::NavMeshArea>();
  Lcg random;
  for (int i = 0; i < OBSTACLES; ++i) {
    auto* o = w.CreateObject("Obstacle");
    // Centres fall in [-27, 27) and sides are under 4, so an obstacle reaches less than 29 from
    // the middle and stays on the floor, which ends at 30. Each obstacle takes four draws in the
    // order x, z, width, depth; adding or reordering draws changes the whole map.
    o->transform().SetPosition({random.Next() * 54 - 27, 1, random.Next() * 54 - 27});
    o->AddComponent<engine::BoxCollider>()->size = {1 + random.Next() * 3, 2, 1 + random.Next() * 3};
  }
}

// An offline room on the map with 50 bots, every one spawned and past a few seconds of play.
struct BotScene {
  engine::World world;
  // Declared after world, so it is destroyed before the world it refers to.
  engine::WorldScope scope{world};
  std::vector<game::BotEntity*> bots;

  explicit BotScene(bool deciding) {
    chartest::Catalogue cat = chartest::PrepareWorld(world);
    auto& net = engine::NetworkService::Get(world);
    net.RegisterTemplate(BENCH_BOT_TEMPLATE, BuildBot);
    world.RegisterScene("Menu", [](engine::World& w, std::string&) {
      w.CreateObject("Rooms")->AddComponent<game::SimpleNetworkManager>();
      return true;
    });
    world.RegisterScene("Match", [](engine::World& w, std::string&) {
      w.CreateObject("Gameplay")->AddComponent<game::GameplayManager>();
      BuildMap(w);
      return true;
    });
    // Menu has to load first, because it creates the SimpleNetworkManager fetched on the next
    // line.
    world.LoadScene("Menu");
    auto* rooms = world.Instance<game::SimpleNetworkManager>();
    rooms->offlineScene.sceneName = "Menu";
    rooms->onlineScene.sceneName = "Match";
    rooms->PlayOffline();
    rooms->CreateRoom();
    for (int i = 0; i < 5; ++i) world.Step(FRAME);
    Lcg random;
    random.s = 99;
    for (int i = 0; i < BOTS; ++i) {
      const engine::Vec3 at(random.Next() * 50 - 25, 0, random.Next() * 50 - 25);
      engine::GameObject* o = net.InstantiateRoomObject(BENCH_BOT_TEMPLATE, at, engine::Quat(1, 0, 0, 0));
      // A failed spawn is left out of bots, and BotFrames then rejects the scene by its count.
      if (!o) continue;
      auto* bot = o->GetComponent<game::BotEntity>();
      bot->SetPlayerName("Bot " + std::to_string(i));
      bot->SetSelectHead(cat.headA->GetHashId());
      bot->SetSelectCharacter(cat.bodyB->GetHashId());
      bot->SetHp(bot->TotalHp());
      bot->transform().SetPosition(at);
      if (!deciding) bot->DisableBotControl();
      bots.push_back(bot);
    }
    // The mesh is built and the bots are under way before anything is measured.
    world.Service<engine::Navigation>().Build(world);
    // 150 frames of 0.02 s are 3 s of play; BotFrames repeats this 150 in its paths average, so
    // change both together.
    for (int i = 0; i < 150; ++i) world.Step(FRAME);
  }
};

void BotFrames(benchmark::State& state, bool deciding) {
  BotScene scene(deciding);
  // With fewer bots the frame would be cheaper and the ratio misleading, so the run reports an
  // error instead of a time.
  if (scene.bots.size() != static_cast<size_t>(BOTS)) {
    state.SkipWithError("bots were not created");
    return;
  }
  for (auto _ : state) scene.world.Step(FRAME);
  state.counters["bots"] = static_cast<double>(scene.bots.size());
  int paths = 0;
  for (game::BotEntity* bot : scene.bots)
    if (game::BotBrain* brain = bot->botBrain()) paths += brain->plannedPaths();
  // The brains' counts include the warm-up, so its frames belong in the divisor: 3300 paths over
  // 1500 + 150 frames give 2 per frame.
  state.counters["paths/frame"] = static_cast<double>(paths) / static_cast<double>(state.iterations() + 150);
}

void BM_BotsDeciding(benchmark::State& state) {
  BotFrames(state, true);
}
// A fixed count spares the library trial runs to find one, each of which would build another
// scene.
BENCHMARK(BM_BotsDeciding)->Unit(benchmark::kMicrosecond)->Iterations(1500);

void BM_BotsStandingStill(benchmark::State& state) {
  BotFrames(state, false);
}
BENCHMARK(BM_BotsStandingStill)->Unit(benchmark::kMicrosecond)->Iterations(1500);

// Prints the table as usual, then the cost of deciding and walking against standing still in this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  // Failed runs and aggregates are not stored; with repetitions, the last one overwrites the
  // earlier times.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void PrintRatio() const {
    auto d = times.find("BM_BotsDeciding"), s = times.find("BM_BotsStandingStill");
    // A benchmark that was filtered out or failed has no entry, so no ratio is printed.
    if (d == times.end() || s == times.end()) return;
    std::printf("%d bots, per frame: deciding and walking %.1f us, standing still %.1f us, ratio %.2f\n",
                BOTS, d->second, s->second, d->second / s->second);
  }
};

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
