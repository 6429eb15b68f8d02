#pragma once
// DamageEntity: what an attack puts into the world, on a damage template with a rigid body and a
// collider. Either a projectile that flies straight along its facing, or (relateToAttacker) a hit
// volume held at the attacker's launch point that turns with it; either may end in an area blast.
//
// Every member creates its own local copies when it plays an attack; they are never networked. All
// copies fly, touch, push and show their effects alike, but only the master client's copies apply
// damage (through CharacterEntity::ReceiveDamage), so a copy that hits on one member and misses on
// another changes nothing but the look.
//
// Life: created (the collider becomes a trigger, the object goes on DAMAGE_LAYER, which ignores
// itself in the scenes' physics settings) -> flies every physics step -> ends at the first thing it
// may not pass (a wall, or a character it damaged) or, lifeTime after its start, explodes where it is.
// Passing: its own attacker, characters it may not damage (team mates, invincible or dead ones),
// anything on DAMAGE_LAYER, and glass (tag "Glass"), which breaks.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClipRef.h"
#include "engine/content/TemplateRef.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/character/EffectEntity.h"

namespace engine {
class Rigidbody;
}

namespace game {

class CharacterEntity;
class WeaponData;

class DamageEntity : public engine::Component {
 public:
  // The physics layer of damage entities: nothing on it is hit by them (or by power-ups).
  static constexpr int DAMAGE_LAYER = 4;
  static constexpr const char* GLASS_TAG = "Glass";
  // Speeds are authored in tenths of world units per second.
  static constexpr float SPEED_RATE = 0.1f;

  // --- Authored on the template ---
  engine::TemplateRef<EffectEntity> spawnEffectTemplate;    // at the attacker's effect mount
  engine::TemplateRef<EffectEntity> muzzleEffectTemplate;   // at the weapon's launch point
  engine::TemplateRef<EffectEntity> explodeEffectTemplate;  // where it ends when its lifetime runs out
  engine::TemplateRef<EffectEntity> hitEffectTemplate;      // at each damaged character's effect mount
  std::vector<engine::AudioClipRef> hitFx;                  // one is played when it hits
  float radius = 0;                                         // of the area blast
  float explosionForceRadius = 0;
  float explosionForce = 0;
  float lifeTime = 1;
  float spawnForwardOffset = 0;
  float speed = 0;
  bool relateToAttacker = false;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // --- Creation ---
  // One attack of `weapon` by `attacker` on this member: the spawn effect, `spread` entities each with
  // damage / spread (integer division) and turned by the weapon's random stagger, the muzzle effect.
  static void Launch(const WeaponData& weapon, CharacterEntity* attacker, bool isLeftHandWeapon);
  // An entity of the weapon's damage template; the sideways turn is divided by the attacker's recoil
  // reduction. nullptr (with a warning) for an unknown weapon or one without a template.
  static DamageEntity* InstantiateNewEntity(int32_t weaponId, bool isLeftHandWeapon,
                                            const engine::Vec3& direction, int32_t attackerViewId,
                                            float addRotationX, float addRotationY);
  // An entity of the template at the attacker's launch point, facing `direction` turned by the two
  // angles; nullptr without a template or without the attacker.
  static DamageEntity* InstantiateNewEntity(const engine::TemplateRef<DamageEntity>& damageTemplate,
                                            bool isLeftHandWeapon, const engine::Vec3& direction,
                                            int32_t attackerViewId, float addRotationX, float addRotationY);
  // How far an entity of the template reaches: its collider's smaller ground half-extent plus its flight
  // over its lifetime. Measured once per template and World; 0 for an empty or broken template.
  static float GetAttackRange(engine::World& world, const engine::TemplateRef<DamageEntity>& damageTemplate);

  // The damage one hit passes on: ceil(base + base x vary), base = damage rate x weapon damage, every
  // step in 32-bit floats.
  static int32_t CalculateHitDamage(float damageRate, int32_t weaponDamage, float vary);

  // --- Run time ---
  CharacterEntity* Attacker();
  int32_t attackerViewId() const { return attackerViewId_; }
  bool isLeftHandWeapon() const { return isLeftHandWeapon_; }
  float addRotationX() const { return addRotationX_; }
  float addRotationY() const { return addRotationY_; }
  int32_t weaponDamage() const { return weaponDamage_; }
  void SetWeaponDamage(int32_t value) { weaponDamage_ = value; }
  // The entity has hit (or exploded) and is being destroyed.
  bool isDead() const { return isDead_; }

 private:
  void InitTransform(CharacterEntity* attacker);
  engine::Routine LifeTimeRoutine();
  // Damages every eligible character within `radius` but `excluded`; true when any was damaged.
  bool Explode(CharacterEntity* excluded);
  // Whether this entity may damage `target` now (alive, not invincible, allowed by the match).
  bool CanDamage(CharacterEntity& target, CharacterEntity* attacker) const;
  void ApplyDamage(CharacterEntity& target, CharacterEntity* attacker);
  void BreakGlass(engine::GameObject& glass);

  bool isDead_ = false;
  bool isLeftHandWeapon_ = false;
  int32_t attackerViewId_ = 0;
  float addRotationX_ = 0;
  float addRotationY_ = 0;
  int32_t weaponDamage_ = 0;
  engine::Ref<CharacterEntity> attacker_;
  engine::Ref<engine::Rigidbody> rigidbody_;
};

}  // namespace game
