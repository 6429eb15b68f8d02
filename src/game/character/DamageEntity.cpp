/*
 * Creates the damage objects of a shot, moves them and applies their hits. Launch reads the
 * template's settings through a cached probe, then creates one entity per unit of spread, each
 * turned by its own random offsets and given its share of the damage. An entity flies by the
 * velocity set in FixedUpdate until OnTriggerEnter or the end of its lifetime finishes it; both
 * paths go through Explode, and isDead_ tells the lifetime routine that a touch came first. Health
 * is taken on the master only, while effects and pushes run wherever the entity exists.
 */
#include "game/character/DamageEntity.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/NetworkView.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/AudioManager.h"
#include "game/character/CharacterEntity.h"
#include "game/character/GameplaySettings.h"
#include "game/character/IGameplayRules.h"
#include "game/data/GameInstance.h"
#include "game/data/WeaponData.h"

namespace game {

namespace {

// What a launch needs to know of a damage template before it builds one: read once per template from
// a copy that never wakes, so probing plays nothing and hits nothing.
struct TemplateInfo {
  // Stays false when the template cannot be built or has no DamageEntity on its root. That answer
  // is cached too, so the creation code can refuse without probing again.
  bool valid = false;
  engine::TemplateRef<EffectEntity> spawnEffectTemplate;
  engine::TemplateRef<EffectEntity> muzzleEffectTemplate;
  float spawnForwardOffset = 0;
  float speed = 0;
  float lifeTime = 0;
  // The smaller of the half sizes along x and z, used as the reach of the collider itself in
  // GetAttackRange.
  float colliderExtents = 0;
};

// Per World, as its content is.
struct TemplateInfoCache {
  // Probe hands out references into this map. Launch keeps one while further probes may add
  // entries, which is sound because inserting into a std::map does not move existing elements.
  std::map<std::string, TemplateInfo, std::less<>> byName;
};

const TemplateInfo& Probe(engine::World& world, const std::string& name) {
  auto& cache = world.Service<TemplateInfoCache>().byName;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  TemplateInfo info;
  engine::GameObject* holder = world.CreateObject("DamageTemplateProbe");
  // The holder must be inactive before the copy is made under it; otherwise the copy would wake
  // and act as a real shot.
  holder->SetActive(false);
  if (engine::GameObject* copy = world.InstantiateTemplate(name, holder)) {
    if (auto* entity = copy->GetComponent<DamageEntity>()) {
      info.valid = true;
      info.spawnEffectTemplate = entity->spawnEffectTemplate;
      info.muzzleEffectTemplate = entity->muzzleEffectTemplate;
      info.spawnForwardOffset = entity->spawnForwardOffset;
      info.speed = entity->speed;
      info.lifeTime = entity->lifeTime;
      if (auto* collider = copy->GetComponentInChildren<engine::Collider>(true)) {
        const engine::Bounds b = collider->bounds();
        info.colliderExtents = std::min(b.extents.x, b.extents.z);
      }
    } else {
      engine::Log::Error("[DamageEntity] template \"{}\" has no DamageEntity on its root", name);
    }
  }
  world.Destroy(holder);
  // Failures are stored as well, so a faulty template logs its error once per World and not with
  // every shot.
  return cache.emplace(name, info).first->second;
}

CharacterEntity* CharacterOfView(engine::World& world, int32_t viewId) {
  engine::NetworkView* view = engine::NetworkService::Get(world).FindView(viewId);
  // A view whose object is already being destroyed counts as gone, so callers have one nullptr
  // case for both.
  if (!view || view->gameObject().destroying()) return nullptr;
  return view->gameObject().GetComponent<CharacterEntity>();
}

void PlayRandomClip(const std::vector<engine::AudioClipRef>& clips, engine::World& world,
                    const engine::Vec3& position) {
  if (clips.empty() || !AudioManager::Singleton()) return;
  const auto pick = static_cast<size_t>(world.random().Range(0, static_cast<int>(clips.size())));
  AudioManager::PlaySfxClipAtPoint(clips[pick].Get(), position);
}

}  // namespace

// Lists the values authored on the template. What belongs to a single shot, such as the attacker's
// view id, the offsets and the damage, is filled in by the creation code instead.
void DamageEntity::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, spawnEffectTemplate);
  ARENA_FIELD(v, muzzleEffectTemplate);
  ARENA_FIELD(v, explodeEffectTemplate);
  ARENA_FIELD(v, hitEffectTemplate);
  ARENA_FIELD(v, hitFx);
  ARENA_FIELD(v, radius);
  ARENA_FIELD(v, explosionForceRadius);
  ARENA_FIELD(v, explosionForce);
  ARENA_FIELD(v, lifeTime);
  ARENA_FIELD(v, spawnForwardOffset);
  ARENA_FIELD(v, speed);
  ARENA_FIELD(v, relateToAttacker);
}

// ------------------------------------------------------------------------------------- creation

int32_t DamageEntity::CalculateHitDamage(float damageRate, int32_t weaponDamage, float vary) {
  // Every step in single precision, so every build reaches the same integer.
  const float base = damageRate * static_cast<float>(weaponDamage);
  // The variation is a share of the base, and the sum is rounded up. A rate of 1.5, a damage of 25
  // and a vary of 0.1 give 37.5 + 3.75 = 41.25, so 42.
  const float varied = base * vary;
  const float total = base + varied;
  return static_cast<int32_t>(std::ceil(total));
}

// Fires one shot of the weapon. The spawn and muzzle effects play once per launch, however many
// entities it creates. Without an attacker nothing happens, and without a damage template no
// effect plays and each creation below is refused with a warning.
void DamageEntity::Launch(const WeaponData& weapon, CharacterEntity* attacker, bool isLeftHandWeapon) {
  if (!attacker) return;
  engine::World& world = attacker->world();
  const TemplateInfo* info = weapon.damageTemplate ? &Probe(world, weapon.damageTemplate.name()) : nullptr;
  if (info) EffectEntity::PlayEffect(info->spawnEffectTemplate, attacker->GetEffectTransform());
  const int32_t weaponId = weapon.GetHashId();
  for (int i = 0; i < weapon.spread; ++i) {
    // Each entity draws its own pair of offsets. The vertical one turns it about the x axis, the
    // horizontal one about the y axis.
    const float vertical = world.random().Range(-weapon.staggerY, weapon.staggerY);
    const float horizontal = world.random().Range(-weapon.staggerX, weapon.staggerX);
    DamageEntity* entity = InstantiateNewEntity(weaponId, isLeftHandWeapon, attacker->transform().forward(),
                                                attacker->ViewId(), vertical, horizontal);
    // The damage is shared out: 60 with a spread of 3 gives 20 to each entity. A spread of zero
    // never enters the loop, so it cannot become a divisor.
    if (entity) entity->SetWeaponDamage(weapon.damage / weapon.spread);
  }
  if (info)
    EffectEntity::PlayEffect(info->muzzleEffectTemplate,
                             attacker->GetDamageLaunchTransform(isLeftHandWeapon));
}

// Resolves the weapon id to its damage template and applies the recoil reduction, then leaves the
// creation to the overload below. A missing weapon or template is logged and gives nullptr.
DamageEntity* DamageEntity::InstantiateNewEntity(int32_t weaponId, bool isLeftHandWeapon,
                                                 const engine::Vec3& direction, int32_t attackerViewId,
                                                 float addRotationX, float addRotationY) {
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  CharacterEntity* attacker = CharacterOfView(*world, attackerViewId);
  WeaponData* weapon = GameInstance::GetWeapon(weaponId);
  if (!weapon) {
    engine::Log::Warning("Can't find weapon data: {}", weaponId);
    return nullptr;
  }
  if (!weapon->damageTemplate) {
    engine::Log::Warning("Can't find damage entity template of weapon: {}", weaponId);
    return nullptr;
  }
  // Recoil reduction narrows only the sideways spread; a reduction of zero would turn it into no number.
  const float recoil = attacker ? attacker->TotalWeaponReduceRecoil() : 1.f;
  // A horizontal offset of 6 degrees with a total reduction of 4 becomes 1.5, while the vertical
  // offset is passed on unchanged.
  const float sideways = recoil != 0 ? addRotationY / recoil : addRotationY;
  return InstantiateNewEntity(engine::TemplateRef<DamageEntity>(weapon->damageTemplate.name()),
                              isLeftHandWeapon, direction, attackerViewId, addRotationX, sideways);
}

// Builds the entity at the attacker's launch point and gives it its per-shot state. It returns
// nullptr if the attacker cannot be found or the template failed its probe. The damage is not set
// here; Launch does that with the returned entity.
DamageEntity* DamageEntity::InstantiateNewEntity(const engine::TemplateRef<DamageEntity>& damageTemplate,
                                                 bool isLeftHandWeapon, const engine::Vec3& direction,
                                                 int32_t attackerViewId, float addRotationX,
                                                 float addRotationY) {
  engine::World* world = engine::World::Current();
  if (!world || damageTemplate.empty()) return nullptr;
  CharacterEntity* attacker = CharacterOfView(*world, attackerViewId);
  if (!attacker) return nullptr;
  const TemplateInfo& info = Probe(*world, damageTemplate.name());
  if (!info.valid) return nullptr;
  engine::GameObject* launch = attacker->GetDamageLaunchTransform(isLeftHandWeapon);
  // The offset runs along the attacker's forward direction, not along the shot's own direction or
  // that of the weapon.
  const engine::Vec3 position =
      launch->transform().position() + attacker->transform().forward() * info.spawnForwardOffset;
  engine::Vec3 euler = engine::EulerAngles(engine::LookRotation(direction, engine::Up()));
  euler.x += addRotationX;
  euler.y += addRotationY;
  DamageEntity* entity = damageTemplate.Instantiate(*world, position, engine::Euler(euler));
  if (!entity) return nullptr;
  // These must be set before InitTransform, which reads the hand and both offsets from the entity.
  entity->attackerViewId_ = attackerViewId;
  entity->isLeftHandWeapon_ = isLeftHandWeapon;
  entity->addRotationX_ = addRotationX;
  entity->addRotationY_ = addRotationY;
  entity->attacker_ = attacker;
  entity->InitTransform(attacker);
  return entity;
}

void DamageEntity::InitTransform(CharacterEntity* attacker) {
  // Only entities that move with their attacker are attached; the others keep the position and
  // rotation they were created with.
  if (!attacker || !relateToAttacker) return;
  transform().SetParent(&attacker->GetDamageLaunchTransform(isLeftHandWeapon_)->transform(), true);
  // This replaces the rotation made from the shot's direction: an attached entity faces where the
  // attacker faces, plus its own offsets.
  transform().SetEulerAngles(attacker->transform().eulerAngles() +
                             engine::Vec3(addRotationX_, addRotationY_, 0));
}

float DamageEntity::GetAttackRange(engine::World& world,
                                   const engine::TemplateRef<DamageEntity>& damageTemplate) {
  if (damageTemplate.empty()) return 0;
  const TemplateInfo& info = Probe(world, damageTemplate.name());
  if (!info.valid) return 0;
  // Reach is the collider's own extent plus the distance flown in a lifetime, with the same
  // SPEED_RATE that FixedUpdate applies. An extent of 0.5, a speed of 10 and a lifetime of 2 give
  // 0.5 + 20 * SPEED_RATE.
  return info.colliderExtents + info.speed * info.lifeTime * SPEED_RATE;
}

CharacterEntity* DamageEntity::Attacker() {
  // The reference is looked up again by view id whenever it is empty. A failed search is not
  // remembered, so callers must be ready for nullptr each time.
  if (!attacker_) {
    if (CharacterEntity* found = CharacterOfView(world(), attackerViewId_)) attacker_ = found;
  }
  return attacker_.Get();
}

// ------------------------------------------------------------------------------------ lifecycle

void DamageEntity::Awake() {
  // As triggers the colliders report touches without pushing anything. The layer set next is what
  // OnTriggerEnter uses to let damage entities pass through each other.
  for (auto* collider : gameObject().GetComponents<engine::Collider>()) collider->isTrigger = true;
  gameObject().SetLayer(DAMAGE_LAYER);
  rigidbody_ = GetComponent<engine::Rigidbody>();
}

void DamageEntity::Start() {
  StartRoutine(LifeTimeRoutine());
}

engine::Routine DamageEntity::LifeTimeRoutine() {
  // A negative lifetime is treated as zero.
  co_await engine::Seconds(std::max(lifeTime, 0.f));
  // A touch may have finished the entity while this routine was waiting; bursting again would deal
  // the explosion twice.
  if (isDead_) co_return;
  // It ran out without hitting: it bursts where it is.
  isDead_ = true;
  // There was no direct hit, so nobody is excluded from the explosion.
  Explode(nullptr);
  EffectEntity::PlayEffect(explodeEffectTemplate, transform().position(), transform().rotation());
  world().Destroy(&gameObject());
}

// Sets the velocity anew in every physics step. An entity that does not follow its attacker, or
// whose attacker is gone, flies straight along its own forward direction.
void DamageEntity::FixedUpdate() {
  if (!rigidbody_) return;
  const engine::Vec3 flight = transform().forward() * speed * SPEED_RATE;
  CharacterEntity* attacker = relateToAttacker ? Attacker() : nullptr;
  if (!attacker) {
    rigidbody_->SetVelocity(flight);
    return;
  }
  // Attaches the entity if it has no parent, for instance when InitTransform did not do so.
  if (!transform().parent())
    transform().SetParent(&attacker->GetDamageLaunchTransform(isLeftHandWeapon_)->transform(), true);
  // The rotation is renewed before the velocity is worked out, because the forward direction used
  // below comes from it.
  transform().SetEulerAngles(attacker->transform().eulerAngles() +
                             engine::Vec3(addRotationX_, addRotationY_, 0));
  // The attacker's own velocity is added to the flight, so the entity keeps pace with a moving
  // attacker. An attacker without a rigidbody adds nothing.
  const engine::Vec3 carried = attacker->rigidbody() ? attacker->rigidbody()->velocity() : engine::Vec3(0);
  rigidbody_->SetVelocity(carried + transform().forward() * speed * SPEED_RATE);
}

// ------------------------------------------------------------------------------------- touching

void DamageEntity::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& touched = other.gameObject();
  if (touched.layer() == DAMAGE_LAYER || touched.destroying()) return;
  if (touched.CompareTag(GLASS_TAG)) {
    // Glass breaks but does not stop the shot: the entity is neither marked dead nor destroyed and
    // can still hit what lies behind.
    BreakGlass(touched);
    return;
  }
  CharacterEntity* receiver = touched.GetComponentInParent<CharacterEntity>();
  // The attacker's own body never stops or triggers its shot. View ids are compared, so this holds
  // even when the attacker reference is empty.
  if (receiver && receiver->ViewId() == attackerViewId_) return;
  CharacterEntity* attacker = Attacker();
  bool damaged = false;
  if (receiver && CanDamage(*receiver, attacker)) {
    EffectEntity::PlayEffect(hitEffectTemplate, receiver->GetEffectTransform());
    ApplyDamage(*receiver, attacker);
    damaged = true;
  }
  // The character hit directly is excluded, or it would take the damage a second time from the
  // explosion. Others caught in the radius still turn a touch without direct damage into a hit.
  if (Explode(receiver)) damaged = true;
  // Characters it may not damage (team mates, invincible or dead ones) let it through.
  if (!damaged && receiver) return;
  if (damaged && !isDead_) PlayRandomClip(hitFx, world(), transform().position());
  // Reached after any damage, and also when something that is no character, such as a wall, was
  // touched. The flag stops LifeTimeRoutine from bursting the entity again.
  isDead_ = true;
  world().Destroy(&gameObject());
}

void DamageEntity::BreakGlass(engine::GameObject& glass) {
  if (glass.transform().childCount() > 0) {
    engine::GameObject& shards = glass.transform().GetChild(0)->gameObject();
    // The shards are detached first, since a child would be destroyed together with the pane
    // before its particles could be seen.
    shards.transform().SetParent(nullptr, true);
    if (auto* particles = shards.GetComponent<engine::ParticleSystem>()) particles->Play();
  }
  world().Destroy(&glass);
}

bool DamageEntity::CanDamage(CharacterEntity& target, CharacterEntity* attacker) const {
  if (target.hp() <= 0 || target.isInvincible()) return false;
  IGameplayRules* rules = IGameplayRules::Find(world());
  // Without rules every living, vulnerable target may be damaged. The attacker may be nullptr here
  // and is handed to the rules as it is.
  return !rules || rules->CanReceiveDamage(target, attacker);
}

// Damages each character within the radius once and returns whether anyone was damaged. A radius
// of zero or less means the weapon only hits directly. Distance does not matter: a target at the
// edge goes through the same ApplyDamage as one at the centre.
bool DamageEntity::Explode(CharacterEntity* excluded) {
  if (radius <= 0) return false;
  GameInstance* catalogue = GameInstance::Singleton();
  const int layer = catalogue ? catalogue->characterLayer : GameInstance::DEFAULT_CHARACTER_LAYER;
  const engine::Vec3 centre = transform().position();
  // The query takes a bit mask, not a layer number, so layer 8 becomes 1 << 8 = 256.
  const auto colliders = world().Service<engine::PhysicsWorld>().OverlapSphere(centre, radius, 1 << layer);
  CharacterEntity* attacker = Attacker();
  std::vector<CharacterEntity*> reached;
  bool damaged = false;
  for (engine::Collider* collider : colliders) {
    CharacterEntity* target = collider->gameObject().GetComponentInParent<CharacterEntity>();
    if (!target || target == excluded || target->ViewId() == attackerViewId_) continue;
    // A character with several colliders is still one target.
    if (std::find(reached.begin(), reached.end(), target) != reached.end()) continue;
    // Recorded before CanDamage is asked, so a refused target is not asked again for its other
    // colliders.
    reached.push_back(target);
    if (!CanDamage(*target, attacker)) continue;
    EffectEntity::PlayEffect(hitEffectTemplate, target->GetEffectTransform());
    ApplyDamage(*target, attacker);
    damaged = true;
  }
  return damaged;
}

void DamageEntity::ApplyDamage(CharacterEntity& target, CharacterEntity* attacker) {
  // Health is changed by the master alone. The other members skip this block and only apply the
  // push to their own copy of the target.
  if (engine::NetworkService::Get(world()).IsMasterClient()) {
    // The attacker left: its shot no longer counts, not even as a push.
    if (!attacker) return;
    IGameplayRules* rules = IGameplayRules::Find(world());
    const GameplaySettings& settings = rules ? rules->Settings() : GameplaySettings::Defaults();
    // Drawn once per target, so two characters in the same explosion can take different damage.
    const float vary = world().random().Range(settings.minAttackVaryRate, settings.maxAttackVaryRate);
    target.ReceiveDamage(attacker,
                         CalculateHitDamage(attacker->TotalWeaponDamageRate(), weaponDamage_, vary));
  }
  // A target without a rigidbody takes the damage but no push.
  if (explosionForce != 0)
    if (engine::Rigidbody* body = target.rigidbody())
      body->AddExplosionForce(explosionForce, transform().position(), explosionForceRadius);
}

ARENA_REGISTER_COMPONENT(DamageEntity);

}  // namespace game
