// Physics cost of a match-like scene: 50 characters (capsule bodies walking on a floor between
// walls) and up to 300 short-lived projectiles (trigger spheres). Each case runs the same scene once
// through the engine (components, callbacks, deferred destroys, the whole World frame) and once
// through plain Bullet doing the same work by hand, and the run ends with the wrapped/raw ratios.
//
// What the raw loop does for each piece of the engine's work, so the two sides do the same:
//   FixedUpdate of walkers and shots   sets walking velocities, ages shots, makes new shot bodies
//   bodies entering at the step        the new bodies are added to the world just before the step
//   the physics step                   one stepSimulation of the fixed delta, same bodies and flags
//   write-back to transforms           every moving body's pose is copied out of Bullet into the
//                                      scene's own pose list, as a game drawing them must
//   contact callbacks                  one walk over the manifolds: ground impulses, shot hits
//   deferred destroys                  what the step hit or aged out leaves before the next one
// The engine does more than this list (enter/stay/exit tracking, contact points for every
// collision callback, per-component calls); that is the overhead the ratios show.
//
// Where the two sides are set up differently (printed with the results):
//   static bounds   the engine lets static colliders sleep, so Bullet recomputes only awake objects'
//                   bounds (it places a static collider's itself when code moves it); the raw loop
//                   keeps Bullet's defaults, every object's bounds every step
//   shapes          both share one Bullet shape among colliders of equal shape and size
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

using engine::Vec3;

constexpr int CHARACTERS = 50;
constexpr int WALLS = 20;
constexpr float DT = 0.02f;
constexpr float SHOT_LIFE = 0.5f;
constexpr int SHOTS_PER_STEP = 12;  // 300 alive when none hits anything
constexpr float SHOT_SPEED = 20.f;
constexpr float SHOT_RADIUS = 0.2f;
constexpr int SHOT_LAYER = 4;
constexpr int WARM_UP_STEPS = 60;

// The same deterministic numbers on both sides.
struct Lcg {
  uint32_t s = 12345;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
};

Vec3 CharacterStart(int i) {
  return Vec3(-15.f + 3.f * static_cast<float>(i % 10), 0, -6.f + 3.f * static_cast<float>(i / 10));
}
Vec3 WallCentre(int i) {
  return Vec3(-20.f + 2.f * static_cast<float>(i), 1, (i % 2 ? 10.f : -10.f));
}
Vec3 WalkVelocity(int i, int step) {
  const float a = 0.05f * static_cast<float>(step) + static_cast<float>(i);
  return Vec3(3.f * std::cos(a), 0, 3.f * std::sin(a));
}

// ------------------------------------------------------------------------------------ engine side

// Game components take their object's body once, as the game's characters and shots do.
class Walker : public engine::Component {
 public:
  int index = 0;
  int steps = 0;
  bool grounded = false;
  engine::Rigidbody* rb = nullptr;
  void Awake() override { rb = GetComponent<engine::Rigidbody>(); }
  void FixedUpdate() override {
    const Vec3 v = WalkVelocity(index, steps++);
    rb->SetVelocity(Vec3(v.x, rb->velocity().y, v.z));
  }
  void OnCollisionEnter(const engine::Collision& c) override { OnCollisionStay(c); }
  void OnCollisionStay(const engine::Collision& c) override {
    if (c.impulse.y > 0) grounded = true;
  }
};

class Shot : public engine::Component {
 public:
  float age = 0;
  bool dead = false;
  int* hits = nullptr;
  void FixedUpdate() override {
    age += DT;
    if (age >= SHOT_LIFE) world().Destroy(&gameObject());
  }
  void OnTriggerEnter(engine::Collider& other) override {
    if (dead || other.gameObject().layer() == SHOT_LAYER) return;
    dead = true;
    ++*hits;
    world().Destroy(&gameObject());
  }
};

class Spawner : public engine::Component {
 public:
  Lcg random;
  int shots = 0;
  int hits = 0;
  void FixedUpdate() override {
    for (int k = 0; k < SHOTS_PER_STEP; ++k) {
      const int from = static_cast<int>(random.Next() * CHARACTERS) % CHARACTERS;
      const float a = random.Next() * 6.2831853f;
      const Vec3 start = world().roots()[static_cast<size_t>(from)]->transform().position() + Vec3(0, 1, 0);
      engine::GameObject* o;
      {
        engine::World::ConstructionScope build(world());
        o = world().CreateObject("Shot");
        o->SetLayer(SHOT_LAYER);
        o->transform().SetPosition(start + Vec3(std::cos(a), 0, std::sin(a)) * 0.8f);
        auto* sphere = o->AddComponent<engine::SphereCollider>();
        sphere->radius = SHOT_RADIUS;
        sphere->isTrigger = true;
        o->AddComponent<engine::Rigidbody>()->useGravity = false;
        o->AddComponent<Shot>()->hits = &hits;
      }
      o->GetComponent<engine::Rigidbody>()->SetVelocity(Vec3(std::cos(a), 0, std::sin(a)) * SHOT_SPEED);
      ++shots;
    }
  }
};

// Two systems ordered just before and after the physics service time its fixed step: the wrapper's
// own cost (new bodies entering, syncing, the Bullet step, write-back, contact callbacks), apart from
// the engine's general frame work that a raw loop has no counterpart for.
struct StepTimer {
  using Clock = std::chrono::steady_clock;
  Clock::time_point started;
  double seconds = 0;
  size_t bodiesStepped = 0;
  struct Mark : engine::WorldSystem {
    StepTimer* timer;
    int order;
    bool start;
    Mark(StepTimer* t, int o, bool s) : timer(t), order(o), start(s) {}
    int Order() const override { return order; }
    void FixedStep(engine::World& world) override {
      if (start)
        timer->started = Clock::now();
      else
        timer->seconds += std::chrono::duration<double>(Clock::now() - timer->started).count();
      if (!start) timer->bodiesStepped = world.Service<engine::PhysicsWorld>().bodyCount();
    }
  };
  Mark before{this, -1, true}, after{this, 1, false};
};

struct EngineScene {
  engine::World world;
  StepTimer timer;
  Spawner* spawner = nullptr;
  EngineScene() {
    engine::WorldScope scope(world);
    world.AddSystem(&timer.before);
    world.AddSystem(&timer.after);
    auto& physics = world.Service<engine::PhysicsWorld>();
    physics.IgnoreLayerCollision(SHOT_LAYER, SHOT_LAYER);
    engine::World::ConstructionScope build(world);
    for (int i = 0; i < CHARACTERS; ++i) {  // first, so roots()[i] is character i
      auto* o = world.CreateObject("Character");
      o->transform().SetPosition(CharacterStart(i));
      auto* capsule = o->AddComponent<engine::CapsuleCollider>();
      capsule->center = Vec3(0, 1, 0);
      auto* rb = o->AddComponent<engine::Rigidbody>();
      rb->SetFreezeRotation(true);
      o->AddComponent<Walker>()->index = i;
    }
    auto* floor = world.CreateObject("Floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<engine::BoxCollider>()->size = Vec3(200, 1, 200);
    for (int i = 0; i < WALLS; ++i) {
      auto* wall = world.CreateObject("Wall");
      wall->transform().SetPosition(WallCentre(i));
      wall->AddComponent<engine::BoxCollider>()->size = Vec3(1.5f, 2, 1.5f);
    }
    spawner = world.CreateObject("Spawner")->AddComponent<Spawner>();
  }
  ~EngineScene() {
    world.RemoveSystem(&timer.before);
    world.RemoveSystem(&timer.after);
  }
  void Step() { world.Step(DT); }
  // Shots that took part in the last physics step, and shots that have hit something so far.
  size_t shotsStepped() const { return timer.bodiesStepped - CHARACTERS; }
  int hits() const { return spawner->hits; }
};

// --------------------------------------------------------------------------------------- raw side

struct RawScene {
  enum Kind { STATIC = 1, CHARACTER = 2, SHOT = 3 };
  enum Group { G_STATIC = 1, G_CHARACTER = 2, G_SHOT = 4 };
  struct RawShot {
    std::unique_ptr<btRigidBody> body;
    float age = 0;
    bool dead = false;
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape floorShape{btVector3(100, 0.5f, 100)};
  btBoxShape wallShape{btVector3(0.75f, 1, 0.75f)};
  btCapsuleShape capsule{0.5f, 1.f};
  btSphereShape shotShape{SHOT_RADIUS};
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> characters;
  std::vector<bool> grounded = std::vector<bool>(CHARACTERS);
  std::vector<std::unique_ptr<RawShot>> shots;
  std::vector<btTransform> poses;  // the scene's own copy of every moving body's pose
  Lcg random;
  int step = 0;
  int hitCount = 0;
  double stepSeconds = 0;  // the last physics step's share of Step()

  RawScene() {
    world.setGravity(btVector3(0, -9.81f, 0));
    auto addStatic = [&](btCollisionShape* shape, const btVector3& at) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape);
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
      o->setUserIndex(STATIC);
      world.addCollisionObject(o.get(), G_STATIC, G_CHARACTER | G_SHOT);
      statics.push_back(std::move(o));
    };
    for (int i = 0; i < CHARACTERS; ++i) {
      const Vec3 p = CharacterStart(i);
      btVector3 inertia;
      capsule.calculateLocalInertia(1, inertia);
      auto body = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &capsule, inertia));
      body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y + 1, p.z)));
      body->setAngularFactor(btVector3(0, 0, 0));
      body->setActivationState(DISABLE_DEACTIVATION);
      body->setUserIndex(CHARACTER);
      body->setUserIndex2(i);
      world.addRigidBody(body.get(), G_CHARACTER, G_STATIC | G_CHARACTER | G_SHOT);
      characters.push_back(std::move(body));
    }
    addStatic(&floorShape, btVector3(0, -0.5f, 0));
    for (int i = 0; i < WALLS; ++i) {
      const Vec3 c = WallCentre(i);
      addStatic(&wallShape, btVector3(c.x, c.y, c.z));
    }
  }
  ~RawScene() {
    for (auto& s : shots) world.removeRigidBody(s->body.get());
    for (auto& c : characters) world.removeRigidBody(c.get());
    for (auto& s : statics) world.removeCollisionObject(s.get());
  }

  void Step() {
    // What the last step hit or aged out leaves now, as the engine's deferred destroys do.
    for (size_t i = 0; i < shots.size();) {
      RawShot& s = *shots[i];
      if (s.dead || s.age >= SHOT_LIFE) {
        world.removeRigidBody(s.body.get());
        shots[i] = std::move(shots.back());
        shots.pop_back();
      } else {
        ++i;
      }
    }
    // FixedUpdate: walking, ageing (a shot ages from the step after the one that fired it), firing.
    for (int i = 0; i < CHARACTERS; ++i) {
      const Vec3 v = WalkVelocity(i, step);
      btRigidBody& b = *characters[static_cast<size_t>(i)];
      b.setLinearVelocity(btVector3(v.x, b.getLinearVelocity().y(), v.z));
    }
    ++step;
    for (auto& s : shots) s->age += DT;
    const size_t firstNew = shots.size();
    for (int k = 0; k < SHOTS_PER_STEP; ++k) {
      const int from = static_cast<int>(random.Next() * CHARACTERS) % CHARACTERS;
      const float a = random.Next() * 6.2831853f;
      const btVector3 origin = characters[static_cast<size_t>(from)]->getWorldTransform().getOrigin();
      auto s = std::make_unique<RawShot>();
      btVector3 inertia;
      shotShape.calculateLocalInertia(1, inertia);
      s->body = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &shotShape, inertia));
      s->body->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), origin + btVector3(std::cos(a), 0, std::sin(a)) * 0.8f));
      s->body->setCollisionFlags(s->body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      s->body->setActivationState(DISABLE_DEACTIVATION);
      // Bullet's other default flags (the gyroscopic term) stay on, as they do for the engine's bodies.
      s->body->setFlags(s->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      s->body->setGravity(btVector3(0, 0, 0));
      s->body->setUserIndex(SHOT);
      s->body->setUserPointer(s.get());
      s->body->setLinearVelocity(btVector3(std::cos(a), 0, std::sin(a)) * SHOT_SPEED);
      shots.push_back(std::move(s));
    }

    // The physics step: new bodies enter, one step, poses out, contacts walked.
    const auto started = std::chrono::steady_clock::now();
    for (size_t i = firstNew; i < shots.size(); ++i)
      world.addRigidBody(shots[i]->body.get(), G_SHOT, G_STATIC | G_CHARACTER);
    world.stepSimulation(DT, 0, DT);
    poses.resize(characters.size() + shots.size());
    for (size_t i = 0; i < characters.size(); ++i) poses[i] = characters[i]->getWorldTransform();
    for (size_t i = 0; i < shots.size(); ++i)
      poses[characters.size() + i] = shots[i]->body->getWorldTransform();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      if (a->getUserIndex() == SHOT || b->getUserIndex() == SHOT) {
        float closest = 1e9f;
        for (int j = 0; j < m->getNumContacts(); ++j)
          closest = std::min(closest, m->getContactPoint(j).getDistance());
        if (closest > 0) continue;
        for (const btCollisionObject* o : {a, b})
          if (o->getUserIndex() == SHOT) {
            RawShot* s = static_cast<RawShot*>(o->getUserPointer());
            // A shot that aged out this step is already leaving, as a destroyed object hears nothing.
            if (s->dead || s->age >= SHOT_LIFE) continue;
            ++hitCount;
            s->dead = true;
          }
        continue;
      }
      btVector3 impulse(0, 0, 0);
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& p = m->getContactPoint(j);
        impulse += p.m_normalWorldOnB * p.m_appliedImpulse;
      }
      if (a->getUserIndex() == CHARACTER && impulse.y() > 0)
        grounded[static_cast<size_t>(a->getUserIndex2())] = true;
      if (b->getUserIndex() == CHARACTER && impulse.y() < 0)
        grounded[static_cast<size_t>(b->getUserIndex2())] = true;
    }
    stepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  size_t shotsStepped() const { return shots.size(); }
  int hits() const { return hitCount; }
};

// ------------------------------------------------------------------------------------ benchmarks

// Per frame: the shots that took part in the physics step and those that hit something, so a run
// shows that both sides simulated the same scene.
template <typename Scene>
void CountShots(benchmark::State& state, const Scene& scene, double stepped, int hitsBefore) {
  const double n = static_cast<double>(state.iterations());
  state.counters["shots"] = stepped / n;
  state.counters["hits"] = static_cast<double>(scene.hits() - hitsBefore) / n;
}

void BM_StepWrapped(benchmark::State& state) {
  EngineScene scene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  const int hits = scene.hits();
  double stepped = 0;
  for (auto _ : state) {
    scene.Step();
    stepped += static_cast<double>(scene.shotsStepped());
  }
  CountShots(state, scene, stepped, hits);
}
BENCHMARK(BM_StepWrapped)->Unit(benchmark::kMicrosecond);

// The same frames, counting only the time inside the physics service's fixed step.
void BM_PhysicsStepWrapped(benchmark::State& state) {
  EngineScene scene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  for (auto _ : state) {
    scene.timer.seconds = 0;
    scene.Step();
    state.SetIterationTime(scene.timer.seconds);
  }
}
BENCHMARK(BM_PhysicsStepWrapped)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StepRaw(benchmark::State& state) {
  RawScene scene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  const int hits = scene.hits();
  double stepped = 0;
  for (auto _ : state) {
    scene.Step();
    stepped += static_cast<double>(scene.shotsStepped());
  }
  CountShots(state, scene, stepped, hits);
}
BENCHMARK(BM_StepRaw)->Unit(benchmark::kMicrosecond);

// The raw frames' physics step part (bodies entering, the step, poses out, contacts walked).
void BM_PhysicsStepRaw(benchmark::State& state) {
  RawScene scene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  for (auto _ : state) {
    scene.Step();
    state.SetIterationTime(scene.stepSeconds);
  }
}
BENCHMARK(BM_PhysicsStepRaw)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Both scenes stepped in turn, each frame timed on its own: a loaded machine slows both alike, so the
// ratio holds where two separate runs minutes apart would not. Reported as the means of the whole
// frames and of their physics steps with the ratios (counters), and printed with the others; also as
// medians, which a frame stretched by the machine's other work (it lands on one side only) cannot
// move the way it moves a mean.
void BM_StepAlternated(benchmark::State& state) {
  EngineScene engineScene;
  RawScene rawScene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) {
    engineScene.Step();
    rawScene.Step();
  }
  using Clock = std::chrono::steady_clock;
  const int hitsWrapped = engineScene.hits(), hitsRaw = rawScene.hits();
  double wrapped = 0, raw = 0, stepWrapped = 0, stepRaw = 0, shotsWrapped = 0, shotsRaw = 0;
  std::vector<double> frames[4];  // wrapped, raw, wrapped step, raw step
  for (auto _ : state) {
    engineScene.timer.seconds = 0;
    const auto t0 = Clock::now();
    engineScene.Step();
    const auto t1 = Clock::now();
    rawScene.Step();
    const auto t2 = Clock::now();
    wrapped += std::chrono::duration<double, std::micro>(t1 - t0).count();
    raw += std::chrono::duration<double, std::micro>(t2 - t1).count();
    stepWrapped += engineScene.timer.seconds * 1e6;
    stepRaw += rawScene.stepSeconds * 1e6;
    frames[0].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    frames[1].push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    frames[2].push_back(engineScene.timer.seconds * 1e6);
    frames[3].push_back(rawScene.stepSeconds * 1e6);
    shotsWrapped += static_cast<double>(engineScene.shotsStepped());
    shotsRaw += static_cast<double>(rawScene.shotsStepped());
  }
  // How far apart the two sides' characters ended up: the same scene keeps them together.
  double apart = 0;
  for (int i = 0; i < CHARACTERS; ++i) {
    const Vec3 e = engineScene.world.roots()[static_cast<size_t>(i)]->transform().position();
    const btVector3 r = rawScene.characters[static_cast<size_t>(i)]->getWorldTransform().getOrigin();
    apart = std::max(apart, static_cast<double>(glm::length(e + Vec3(0, 1, 0) - Vec3(r.x(), r.y(), r.z()))));
  }
  state.counters["characters_apart_m"] = apart;
  const double n = static_cast<double>(state.iterations());
  state.counters["wrapped_us"] = wrapped / n;
  state.counters["raw_us"] = raw / n;
  state.counters["ratio"] = raw > 0 ? wrapped / raw : 0;
  state.counters["step_wrapped_us"] = stepWrapped / n;
  state.counters["step_raw_us"] = stepRaw / n;
  state.counters["step_ratio"] = stepRaw > 0 ? stepWrapped / stepRaw : 0;
  state.counters["shots_wrapped"] = shotsWrapped / n;
  state.counters["shots_raw"] = shotsRaw / n;
  state.counters["hits_wrapped"] = static_cast<double>(engineScene.hits() - hitsWrapped) / n;
  state.counters["hits_raw"] = static_cast<double>(rawScene.hits() - hitsRaw) / n;
  auto median = [](std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const char* names[4] = {"median_wrapped_us", "median_raw_us", "median_step_wrapped_us",
                          "median_step_raw_us"};
  for (int i = 0; i < 4; ++i) state.counters[names[i]] = median(frames[i]);
}
BENCHMARK(BM_StepAlternated)->Unit(benchmark::kMicrosecond);

void BM_Overlaps50Wrapped(benchmark::State& state) {
  EngineScene scene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  engine::WorldScope scope(scene.world);
  auto& physics = scene.world.Service<engine::PhysicsWorld>();
  size_t found = 0;
  for (auto _ : state)
    for (int i = 0; i < CHARACTERS; ++i) {
      auto hits =
          physics.OverlapSphere(scene.world.roots()[static_cast<size_t>(i)]->transform().position(), 2.f);
      found += hits.size();
      benchmark::DoNotOptimize(hits.data());
    }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Overlaps50Wrapped)->Unit(benchmark::kMicrosecond);

struct RawOverlap : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe;
  std::vector<const btCollisionObject*> found;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    found.push_back(w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject());
    return 0;
  }
};

void BM_Overlaps50Raw(benchmark::State& state) {
  RawScene scene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  btSphereShape sphere(2.f);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  size_t found = 0;
  for (auto _ : state)
    for (int i = 0; i < CHARACTERS; ++i) {
      btVector3 at =
          scene.characters[static_cast<size_t>(i)]->getWorldTransform().getOrigin() - btVector3(0, 1, 0);
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
      RawOverlap cb;
      cb.probe = &probe;
      cb.m_collisionFilterGroup = -1;  // statics too (they only accept characters and shots)
      scene.world.contactTest(&probe, cb);
      std::sort(cb.found.begin(), cb.found.end());
      cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
      found += cb.found.size();
      benchmark::DoNotOptimize(cb.found.data());
    }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Overlaps50Raw)->Unit(benchmark::kMicrosecond);

Vec3 RayDirection(int i) {
  return Vec3(std::cos(static_cast<float>(i)), -0.05f, std::sin(static_cast<float>(i)));
}

void BM_Rays50Wrapped(benchmark::State& state) {
  EngineScene scene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  engine::WorldScope scope(scene.world);
  auto& physics = scene.world.Service<engine::PhysicsWorld>();
  size_t hits = 0;
  for (auto _ : state)
    for (int i = 0; i < CHARACTERS; ++i) {
      engine::RaycastHit hit;
      const Vec3 from = scene.world.roots()[static_cast<size_t>(i)]->transform().position() + Vec3(0, 1, 0);
      hits += physics.Raycast(from + RayDirection(i) * 0.6f, RayDirection(i), hit, 30.f);
    }
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Rays50Wrapped)->Unit(benchmark::kMicrosecond);

void BM_Rays50Raw(benchmark::State& state) {
  RawScene scene;
  for (int i = 0; i < WARM_UP_STEPS; ++i) scene.Step();
  size_t hits = 0;
  for (auto _ : state)
    for (int i = 0; i < CHARACTERS; ++i) {
      const btVector3 origin = scene.characters[static_cast<size_t>(i)]->getWorldTransform().getOrigin();
      const Vec3 d = RayDirection(i);
      const btVector3 dir = btVector3(d.x, d.y, d.z).normalized();
      const btVector3 from = origin + dir * 0.6f, to = from + dir * 30.f;
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      cb.m_collisionFilterGroup = -1;
      scene.world.rayTest(from, to, cb);
      hits += cb.hasHit();
    }
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Rays50Raw)->Unit(benchmark::kMicrosecond);

// Prints the table as usual, then how the engine compares with plain Bullet in this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;       // microseconds per iteration
  std::map<std::string, double> alternated;  // BM_StepAlternated's counters
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_name.function_name != "BM_StepAlternated") continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      for (const auto& [name, counter] : r.counters) alternated[name] = counter.value;
    }
    // With --benchmark_repetitions the median stands for the case; otherwise the single run does.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[name] = r.GetAdjustedRealTime();
        medians.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !medians.count(name)) {
        times[name] = r.GetAdjustedRealTime();
      }
    }
  }
  std::set<std::string> medians;
  // Every figure printed is this run's own.
  void PrintRatio(const char* what, const std::string& base, double target,
                  const std::string& wrapped = "") const {
    auto w = times.find(wrapped.empty() ? base + "Wrapped" : wrapped), r = times.find(base + "Raw");
    if (w == times.end() || r == times.end()) return;
    std::printf("%-28s wrapped %9.1f us  raw %9.1f us  ratio %.3f (target <= %.2f)\n", what, w->second,
                r->second, w->second / r->second, target);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRatio("physics step, callbacks incl.", "BM_PhysicsStep", 1.15);
  reporter.PrintRatio("whole engine frame", "BM_Step", 1.15);
  if (!reporter.alternated.empty()) {
    auto& a = reporter.alternated;
    std::printf("%-28s wrapped %9.1f us  raw %9.1f us  ratio %.3f (target <= %.2f)\n",
                "physics step, alternated", a["step_wrapped_us"], a["step_raw_us"], a["step_ratio"], 1.15);
    std::printf("%-28s wrapped %9.1f us  raw %9.1f us  ratio %.3f (target <= %.2f)\n",
                "whole frame, alternated", a["wrapped_us"], a["raw_us"], a["ratio"], 1.15);
    auto ratio = [](double w, double r) { return r > 0 ? w / r : 0; };
    std::printf("%-28s wrapped %9.1f us  raw %9.1f us  ratio %.3f (target <= %.2f)\n", "physics step, median",
                a["median_step_wrapped_us"], a["median_step_raw_us"],
                ratio(a["median_step_wrapped_us"], a["median_step_raw_us"]), 1.15);
    std::printf("%-28s wrapped %9.1f us  raw %9.1f us  ratio %.3f (target <= %.2f)\n", "whole frame, median",
                a["median_wrapped_us"], a["median_raw_us"], ratio(a["median_wrapped_us"], a["median_raw_us"]),
                1.15);
    std::printf("%-28s wrapped %9.1f     raw %9.1f     (shots stepped per frame)\n", "same scene",
                a["shots_wrapped"], a["shots_raw"]);
    std::printf("%-28s wrapped %9.2f     raw %9.2f     (shots hitting per frame)\n", "", a["hits_wrapped"],
                a["hits_raw"]);
    std::printf("%-28s characters at most %.4f m apart at the end\n", "", a["characters_apart_m"]);
    std::printf("%-28s engine: static colliders asleep, their bounds placed only when moved\n", "set up");
    std::printf("%-28s raw: Bullet's defaults, every object's bounds recomputed every step\n", "");
    std::printf("%-28s both: one Bullet shape per distinct collider shape and size\n", "");
  }
  reporter.PrintRatio("50 sphere overlaps", "BM_Overlaps50", 1.15);
  reporter.PrintRatio("50 rays", "BM_Rays50", 1.15);
  benchmark::Shutdown();
  return 0;
}
