#pragma once
// Weapons in the offline match: fighters with a body and a capsule on the character layer, damage and
// effect templates built in code, and the catalogue's test weapons given attacks and damage.
//
//   TestBullet   a projectile, 10 units per second for 2 s, 0.1 radius
//   TestRocket   the same with a blast of radius 3 and a push
//   TestSwing    a hit volume on the attacker's hand for 0.3 s
//   TestRange    1 x 1 x 1 box, speed 100, 0.5 s: reaches 5.5
//   TestHit, TestSpawn, TestMuzzle, TestExplode   effects of 2 s
#include <string>
#include <string_view>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/Platform.h"
#include "engine/render/ParticleSystem.h"
#include "game/character/CharacterMatchFixture.h"
#include "game/character/DamageEntity.h"
#include "game/character/EffectEntity.h"
#include "game/data/WeaponData.h"
#include "game/input/InputManager.h"

namespace chartest {

inline constexpr const char* FIGHTER_TEMPLATE = "TestFighter";

inline engine::GameObject* BuildEffect(engine::World& w, const std::string& name,
                                       engine::GameObject* parent) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject(name, parent);
  o->AddComponent<game::EffectEntity>()->lifeTime = 2;
  o->AddComponent<engine::ParticleSystem>();
  return o;
}

inline engine::GameObject* BuildDamage(engine::World& w, const std::string& name,
                                       engine::GameObject* parent) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject(name, parent);
  o->AddComponent<engine::Rigidbody>()->useGravity = false;
  auto* d = o->AddComponent<game::DamageEntity>();
  d->spawnEffectTemplate = engine::TemplateRef<game::EffectEntity>("TestSpawn");
  d->muzzleEffectTemplate = engine::TemplateRef<game::EffectEntity>("TestMuzzle");
  d->hitEffectTemplate = engine::TemplateRef<game::EffectEntity>("TestHit");
  d->explodeEffectTemplate = engine::TemplateRef<game::EffectEntity>("TestExplode");
  if (name == "TestSwing") {
    o->AddComponent<engine::BoxCollider>();
    d->relateToAttacker = true;
    d->lifeTime = 0.3f;
    d->spawnForwardOffset = 0.5f;
  } else if (name == "TestRange") {
    o->AddComponent<engine::BoxCollider>();
    d->speed = 100;
    d->lifeTime = 0.5f;
  } else {
    o->AddComponent<engine::SphereCollider>()->radius = 0.1f;
    d->speed = 100;
    d->lifeTime = 2;
    if (name == "TestRocket") {
      d->radius = 3;
      d->explosionForce = 50;
      d->explosionForceRadius = 3;
    }
  }
  return o;
}

inline engine::GameObject* BuildWeaponTemplate(engine::World& w, std::string_view name,
                                               engine::GameObject* parent) {
  const std::string n(name);
  if (n == "TestBullet" || n == "TestRocket" || n == "TestSwing" || n == "TestRange")
    return BuildDamage(w, n, parent);
  if (n == "TestHit" || n == "TestSpawn" || n == "TestMuzzle" || n == "TestExplode")
    return BuildEffect(w, n, parent);
  return BuildTestModel(w, name, parent);
}

// A character with the body and capsule of the game's character template.
inline engine::GameObject* BuildFighter(engine::World& w) {
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = BuildCharacter<>(w, FIGHTER_TEMPLATE);
  auto* body = o->AddComponent<engine::Rigidbody>();
  body->useGravity = false;
  body->SetFreezeRotation(true);
  auto* capsule = o->AddComponent<engine::CapsuleCollider>();
  capsule->center = {0, 1, 0};
  capsule->radius = 0.45f;
  capsule->height = 2;
  o->SetLayer(game::GameInstance::DEFAULT_CHARACTER_LAYER);
  return o;
}

inline void Arm(game::WeaponData* weapon, const char* damageTemplate, int damage,
                game::AttackAnimation attack) {
  weapon->damageTemplate = engine::TemplateRef<>(damageTemplate);
  weapon->damage = damage;
  weapon->spread = 1;
  weapon->attackAnimations = {attack};
  weapon->SetupAnimations();
}

// After PrepareWorld: the weapon templates, the fighter, the damage and character layers ignoring
// themselves, and the test weapons armed.
inline void PrepareWeapons(engine::World& w, Catalogue& cat) {
  w.SetTemplateInstantiator([](engine::World& world, std::string_view name, engine::GameObject* parent) {
    if (engine::GameObject* built = BuildWeaponTemplate(world, name, parent)) return built;
    engine::Log::Error("[test] no template {}", name);
    return static_cast<engine::GameObject*>(nullptr);
  });
  engine::NetworkService::Get(w).RegisterTemplate(FIGHTER_TEMPLATE,
                                                  [](engine::World& world) { return BuildFighter(world); });
  auto& physics = w.Service<engine::PhysicsWorld>();
  physics.IgnoreLayerCollision(game::DamageEntity::DAMAGE_LAYER, game::DamageEntity::DAMAGE_LAYER);
  physics.IgnoreLayerCollision(game::GameInstance::DEFAULT_CHARACTER_LAYER,
                               game::GameInstance::DEFAULT_CHARACTER_LAYER);
  // The gun: one attack that launches after 0.15 s and recovers at once, 10 damage a bullet.
  Arm(cat.gun, "TestBullet", 10, {0, 0.3f, 0.5f, 2});
  Arm(cat.pistol, "TestBullet", 10, {0, 0.2f, 0.05f, 1});
  Arm(cat.shieldSword, "TestSwing", 25, {0, 0.4f, 0.1f, 1});
}

struct WeaponMatch : CharacterMatch {
  void SetUp() override {
    CharacterMatch::SetUp();
    if (HasFatalFailure()) return;
    PrepareWeapons(world, cat);
    gameplay->minAttackVaryRate = 0;
    gameplay->maxAttackVaryRate = 0;
  }

  // A spawned fighter past its invincibility at `position`, facing +Z.
  RecordingCharacter* Fighter(engine::Vec3 position, std::vector<int32_t> weapons = {}) {
    RecordingCharacter* c = Spawn(cat.headA, cat.bodyB, weapons, {}, FIGHTER_TEMPLATE);
    if (!c) return nullptr;
    c->SetIsInvincible(false);
    c->transform().SetPosition(position);
    c->transform().SetRotation(engine::Quat(1, 0, 0, 0));
    Step();
    return c;
  }

  // The owner's aiming stick held forward (touch controls) or let go: while it is held every character
  // of this client attacks at each physics step, facing +Z.
  void HoldFire(bool held) {
    world.Service<engine::Platform>().mobile = true;
    game::InputManager::SetAxis("Mouse Y", held ? 1.f : 0.f);
  }

  size_t Count(const std::string& name) {
    size_t n = 0;
    for (engine::GameObject* root : world.roots())
      if (root->name() == name && !root->destroying()) ++n;
    return n;
  }
  std::vector<game::DamageEntity*> Entities() { return world.FindObjectsOfType<game::DamageEntity>(); }
};

}  // namespace chartest
