#pragma once
// The numbers every match character reads: base values and caps of the stats, the level, experience,
// score and currency curves, stat points per level and the respawn and invincibility times. The
// gameplay manager of a match scene carries them (authored per scene); Defaults() is what a character
// reads where no gameplay manager exists.
#include <string>
#include <vector>

#include "game/data/IntAttribute.h"

namespace engine {
class FieldVisitor;
}

namespace game {

// A currency a killer's player earns, by the victim's level.
struct RewardCurrency {
  std::string currencyId;
  IntAttribute amount;
  void VisitFields(engine::FieldVisitor& v);
};

struct GameplaySettings {
  int maxLevel = 1000;
  IntAttribute exp{20, 1023050, 2.5f};
  IntAttribute rewardExp{8, 409220, 2.5f};
  std::vector<RewardCurrency> rewardCurrencies;
  IntAttribute killScore{10, 511525, 1.f};
  int baseMaxHp = 100;
  int baseMaxArmor = 100;
  int baseMoveSpeed = 30;
  float baseDamageReduceRecoil = 1;
  float baseWeaponDamageRate = 1;
  float baseReduceDamageRate = 0;
  float baseArmorReduceDamage = 0.3f;
  float maxWeaponDamageRate = 2;
  float maxReduceDamageRate = 0.6f;
  float maxArmorReduceDamage = 0.6f;
  int addingStatPoint = 1;
  float minAttackVaryRate = -0.07f;
  float maxAttackVaryRate = 0.07f;
  int watchAdsRespawnAvailable = 2;
  float respawnDuration = 5;
  float invincibleDuration = 1.5f;
  bool autoReload = true;
  bool autoPickup = false;
  bool respawnPickedupItems = true;

  static const GameplaySettings& Defaults();

  // Visits the fields flat, as the gameplay manager authors them.
  void VisitSettings(engine::FieldVisitor& v);

  // The curves at a level, maxLevel being the top.
  int GetExp(int currentLevel) const { return exp.Calculate(currentLevel, maxLevel); }
  int GetRewardExp(int currentLevel) const { return rewardExp.Calculate(currentLevel, maxLevel); }
  int GetKillScore(int currentLevel) const { return killScore.Calculate(currentLevel, maxLevel); }
};

}  // namespace game
