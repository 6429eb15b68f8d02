#pragma once
// A weapon: where it is equipped, its models, its attacks, damage, ammunition and sounds.
#include <map>
#include <vector>

#include "engine/audio/AudioClipRef.h"
#include "game/data/ItemData.h"

namespace game {

struct AttackAnimation {
  int actionId = 0;             // given to the animation parameter "ActionID"
  float animationDuration = 0;  // seconds, the whole attack animation
  float launchDuration = 0;     // seconds into the animation at which damage is launched
  float speed = 1;              // playback speed; both waits are divided by it
  bool isAnimationForLeftHandWeapon = false;
  void VisitFields(engine::FieldVisitor& v);
};

class WeaponData : public ItemData {
 public:
  int equipPosition = 0;  // one weapon per equip position in a loadout
  engine::TemplateRef<> rightHandObject;
  engine::TemplateRef<> leftHandObject;
  engine::TemplateRef<> shieldObject;
  std::vector<AttackAnimation> attackAnimations;
  // The projectile or hit volume an attack launches; the launch itself is the character layer's
  // (DamageEntity::Launch), as records know nothing of characters.
  engine::TemplateRef<> damageTemplate;
  int damage = 0;  // of one attack, shared among its pellets
  bool reloadOneAmmoAtATime = false;
  float reloadDuration = 0;
  bool unlimitAmmo = false;
  int maxAmmo = 0;
  int maxReserveAmmo = 0;
  int spread = 0;  // pellets per attack
  float staggerX = 0;
  float staggerY = 0;
  std::vector<engine::AudioClipRef> attackFx;
  engine::AudioClipRef clipOutFx;
  engine::AudioClipRef clipInFx;
  engine::AudioClipRef emptyFx;
  int weaponAnimId = 0;  // the character animation parameter "WeaponAnimId" while held

  // Run-time index by action id, built once by SetupAnimations when the catalogue indexes the weapon.
  std::map<int, AttackAnimation> AttackAnimations;

  void VisitFields(engine::FieldVisitor& v) override;
  // A later entry with an action id already present replaces the earlier one.
  void SetupAnimations();
  // One entry of AttackAnimations, uniformly at random from the runtime's source; an empty index
  // answers a default attack (authored weapons always hold one).
  AttackAnimation GetRandomAttackAnimation() const;
};

}  // namespace game
