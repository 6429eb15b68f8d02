#pragma once
// PowerUpEntity: hit points, armour, experience and currency lying on the map, made and always replaced
// by the gameplay manager on the master client as a room object. Its collider becomes a trigger on
// layer 4 (which ignores layer 4).
//
// Touching (every member runs it): the first living character to touch it takes it; every member plays
// powerUpEffect on that character and hides the power-up's renderers at once. The master client adds
// the ceiling of each total recovery rate x amount to the character's hit points, armour and
// experience (capped by the character), the owner of a player character (never a bot) adds the
// currencies to its currency save, and one second later the master client destroys the power-up over
// the network and spawns a new one of the same templateName at a new random power-up position.
//
// What a template author sets: `hp`, `armor`, `exp`, `currencies`, `powerUpEffect`, a collider and the
// look. The template needs a NetworkView.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/TemplateRef.h"
#include "engine/core/Routine.h"
#include "engine/network/NetworkCallbacks.h"
#include "game/economy/InGameCurrency.h"

namespace game {

class CharacterEntity;
class EffectEntity;

class PowerUpEntity : public engine::NetworkCallbacks {
 public:
  // Seconds between being taken and being removed.
  static constexpr float DestroyDelay = 1.0f;

  int32_t hp = 0;
  int32_t armor = 0;
  int32_t exp = 0;
  std::vector<InGameCurrency> currencies;
  engine::TemplateRef<EffectEntity> powerUpEffect;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

  const std::string& templateName() const { return templateName_; }
  // Master client: stores a changed name and sends it to the others.
  void SetTemplateName(const std::string& value);
  void RpcUpdateTemplateName(std::string value);

  bool isDead() const { return isDead_; }

 private:
  bool IsMasterClient() const;
  engine::Routine RemoveRoutine();

  std::string templateName_;
  bool isDead_ = false;
};

}  // namespace game
