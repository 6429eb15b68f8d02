// What the damage logic costs a physics step: 50 characters (CharacterEntity with body and capsule, in
// the service's offline room, so this runtime is the master client and applies damage) among walls,
// and projectiles launched from them, 12 per step for 0.5 s each: 300 live if none hit, about 190 as
// the characters and walls end many early (the "projectiles" column). The same scene runs
// twice: once with DamageEntity projectiles (flight every step, trigger rules, damage through
// ReceiveDamage, lifetime routine) and once with plain trigger bodies that only fly and vanish. Both are
// timed per World frame of one fixed step, and the physics service's own step of the plain scene is
// the bare reference: the run ends with (damage - plain) / bare, which should stay at or below 1/3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/NetworkView.h"
#include "engine/network/ServiceClient.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/character/CharacterEntity.h"
#include "game/character/DamageEntity.h"

namespace {

using engine::Vec3;

constexpr int CHARACTERS = 50;
constexpr int WALLS = 20;
constexpr double DT = 0.02;
constexpr int SHOTS_PER_STEP = 12;  // 300 alive when none hits anything
constexpr float SHOT_LIFE = 0.5f;
constexpr float SHOT_SPEED = 200;  // tenths of units per second: 20 units per second
constexpr float SHOT_RADIUS = 0.2f;
constexpr int CHARACTER_LAYER = 8;
constexpr int WARM_UP_STEPS = 60;
constexpr const char* FIGHTER = "BenchFighter";
constexpr const char* BULLET = "BenchBullet";
constexpr const char* PLAIN = "BenchPlainShot";

struct Lcg {
  uint32_t s = 12345;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
};

// The flight without any rule: it vanishes at its first touch or when its time is up.
class PlainShot : public engine::Component {
 public:
  float age = 0;
  engine::Ref<engine::GameObject> shooter;  // passes its own shooter, as a damage entity does
  void FixedUpdate() override {
    age += static_cast<float>(DT);
    if (age >= SHOT_LIFE) world().Destroy(&gameObject());
  }
  void OnTriggerEnter(engine::Collider& other) override {
    if (other.gameObject().layer() == game::DamageEntity::DAMAGE_LAYER || shooter == &other.gameObject())
      return;
    world().Destroy(&gameObject());
  }
};

engine::GameObject* BuildShot(engine::World& w, std::string_view name, engine::GameObject* parent) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject(std::string(name), parent);
  o->SetLayer(game::DamageEntity::DAMAGE_LAYER);
  o->AddComponent<engine::Rigidbody>()->useGravity = false;
  auto* sphere = o->AddComponent<engine::SphereCollider>();
  sphere->radius = SHOT_RADIUS;
  sphere->isTrigger = true;
  if (name == BULLET) {
    auto* d = o->AddComponent<game::DamageEntity>();
    d->speed = SHOT_SPEED;
    d->lifeTime = SHOT_LIFE;
    d->spawnForwardOffset = 0;
    d->explosionForce = 1;
    d->explosionForceRadius = 1;
  } else {
    o->AddComponent<PlainShot>();
  }
  return o;
}

engine::GameObject* BuildFighter(engine::World& w) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject(FIGHTER);
  o->AddComponent<engine::NetworkView>();
  auto* body = o->AddComponent<engine::Rigidbody>();
  body->useGravity = false;
  body->SetFreezeRotation(true);
  auto* capsule = o->AddComponent<engine::CapsuleCollider>();
  capsule->center = Vec3(0, 1, 0);
  capsule->radius = 0.45f;
  auto* c = o->AddComponent<game::CharacterEntity>();
  engine::GameObject* launch = w.CreateObject("Launch", o);
  launch->transform().SetLocalPosition(Vec3(0, 1, 0));
  c->damageLaunchTransform = launch;
  o->SetLayer(CHARACTER_LAYER);
  return o;
}

class Spawner : public engine::Component {
 public:
  bool damage = true;
  Lcg random;
  std::vector<engine::Ref<game::CharacterEntity>> fighters;
  size_t live = 0;  // projectiles in the physics as this step's shots are launched
  void FixedUpdate() override {
    live = world().Service<engine::PhysicsWorld>().bodyCount() - CHARACTERS;
    const engine::TemplateRef<game::DamageEntity> bullet(BULLET);
    for (int k = 0; k < SHOTS_PER_STEP; ++k) {
      const auto from = static_cast<size_t>(random.Next() * CHARACTERS) % fighters.size();
      const float a = random.Next() * 6.2831853f;
      const Vec3 direction(std::cos(a), 0, std::sin(a));
      game::CharacterEntity* attacker = fighters[from].Get();
      if (!attacker) continue;
      if (damage) {
        if (auto* e =
                game::DamageEntity::InstantiateNewEntity(bullet, false, direction, attacker->ViewId(), 0, 0))
          e->SetWeaponDamage(5);
        continue;
      }
      const Vec3 start = attacker->GetDamageLaunchTransform(false)->transform().position();
      engine::GameObject* o = world().InstantiateTemplate(PLAIN, start, engine::LookRotation(direction));
      if (!o) continue;
      o->GetComponent<PlainShot>()->shooter = &attacker->gameObject();
      o->GetComponent<engine::Rigidbody>()->SetVelocity(direction * SHOT_SPEED *
                                                        game::DamageEntity::SPEED_RATE);
    }
  }
};

// Marks around the physics service's fixed step (orders -1 and 1 around its 0).
struct StepTimer {
  using Clock = std::chrono::steady_clock;
  Clock::time_point started;
  double seconds = 0;
  struct Mark : engine::WorldSystem {
    StepTimer* timer;
    int order;
    bool start;
    Mark(StepTimer* t, int o, bool s) : timer(t), order(o), start(s) {}
    int Order() const override { return order; }
    void FixedStep(engine::World&) override {
      if (start)
        timer->started = Clock::now();
      else
        timer->seconds += std::chrono::duration<double>(Clock::now() - timer->started).count();
    }
  };
  Mark before{this, -1, true}, after{this, 1, false};
};

struct Scene {
  engine::World world;
  StepTimer timer;
  Spawner* spawner = nullptr;
  explicit Scene(bool damage) {
    engine::WorldScope scope(world);
    world.SetTemplateInstantiator([](engine::World& w, std::string_view name, engine::GameObject* parent) {
      return BuildShot(w, name, parent);
    });
    auto& net = engine::NetworkService::Get(world);
    net.RegisterTemplate(FIGHTER, [](engine::World& w) { return BuildFighter(w); });
    net.SetOfflineMode(true);
    engine::ServiceClient(net).JoinRandomRoom();
    world.Step(DT);
    auto& physics = world.Service<engine::PhysicsWorld>();
    physics.IgnoreLayerCollision(game::DamageEntity::DAMAGE_LAYER, game::DamageEntity::DAMAGE_LAYER);
    physics.IgnoreLayerCollision(CHARACTER_LAYER, CHARACTER_LAYER);
    std::vector<engine::Ref<game::CharacterEntity>> fighters;
    for (int i = 0; i < CHARACTERS; ++i) {
      const Vec3 at(-15.f + 3.f * static_cast<float>(i % 10), 0, -6.f + 3.f * static_cast<float>(i / 10));
      engine::GameObject* o = net.Instantiate(FIGHTER, at, engine::Quat(1, 0, 0, 0));
      if (!o) continue;
      auto* c = o->GetComponent<game::CharacterEntity>();
      c->SetHp(100);
      fighters.emplace_back(c);
    }
    {
      engine::World::ConstructionScope build(world);
      for (int i = 0; i < WALLS; ++i) {
        auto* wall = world.CreateObject("Wall");
        wall->transform().SetPosition(Vec3(-20.f + 2.f * static_cast<float>(i), 1, (i % 2 ? 10.f : -10.f)));
        wall->AddComponent<engine::BoxCollider>()->size = Vec3(1.5f, 2, 1.5f);
      }
      spawner = world.CreateObject("Spawner")->AddComponent<Spawner>();
      spawner->damage = damage;
      spawner->fighters = fighters;
    }
    world.AddSystem(&timer.before);
    world.AddSystem(&timer.after);
  }
  ~Scene() {
    world.RemoveSystem(&timer.before);
    world.RemoveSystem(&timer.after);
  }
  void Step() {
    // Everyone stays in the fight: the fallen are healed between steps, as a respawn would.
    {
      engine::WorldScope scope(world);
      for (auto& f : spawner->fighters)
        if (f && f->hp() < 50) f->SetHp(100);
    }
    world.Step(DT);
  }
  size_t liveShots() const { return spawner->live; }
};

void Run(benchmark::State& state, bool damage, bool physicsOnly) {
  Scene scene(damage);
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  double live = 0;
  for (auto _ : state) {
    scene.timer.seconds = 0;
    const auto started = StepTimer::Clock::now();
    scene.Step();
    const double whole = std::chrono::duration<double>(StepTimer::Clock::now() - started).count();
    state.SetIterationTime(physicsOnly ? scene.timer.seconds : whole);
    live += static_cast<double>(scene.liveShots());
  }
  state.counters["projectiles"] = live / static_cast<double>(state.iterations());
}

void BM_StepWithDamageLogic(benchmark::State& state) {
  Run(state, true, false);
}
BENCHMARK(BM_StepWithDamageLogic)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StepWithoutDamageLogic(benchmark::State& state) {
  Run(state, false, false);
}
BENCHMARK(BM_StepWithoutDamageLogic)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The physics service's own step in the plain scene: the bare reference.
void BM_BarePhysicsStep(benchmark::State& state) {
  Run(state, false, true);
}
BENCHMARK(BM_BarePhysicsStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The physics service's step with the damage entities: what their trigger callbacks add inside it.
void BM_PhysicsStepWithDamageLogic(benchmark::State& state) {
  Run(state, true, true);
}
BENCHMARK(BM_PhysicsStepWithDamageLogic)->UseManualTime()->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;  // microseconds per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        times[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration && !times.count(name + "#median"))
        times[name] = r.GetAdjustedRealTime();
    }
  }
  double Get(const char* name) const {
    auto it = times.find(name);
    return it == times.end() ? -1 : it->second;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double with = reporter.Get("BM_StepWithDamageLogic");
  const double without = reporter.Get("BM_StepWithoutDamageLogic");
  const double bare = reporter.Get("BM_BarePhysicsStep");
  const double physicsWith = reporter.Get("BM_PhysicsStepWithDamageLogic");
  if (with > 0 && without > 0 && bare > 0) {
    std::printf("\nbare physics step %.1f us; frame without damage logic %.1f us, with it %.1f us\n", bare,
                without, with);
    std::printf("damage logic adds %.1f us a step = %.3f of the bare physics step (aim: <= 0.333)\n",
                with - without, (with - without) / bare);
    if (physicsWith > 0)
      std::printf("inside the physics step alone: %.1f us with damage logic = %.3f of bare\n", physicsWith,
                  physicsWith / bare);
  }
  benchmark::Shutdown();
  return 0;
}
