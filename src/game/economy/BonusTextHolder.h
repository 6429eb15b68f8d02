#pragma once
// Holds the menu's four bonus time texts (on the menu camera's object); the timed bonuses write them
// every second while the menu scene is active.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "game/economy/BonusType.h"

namespace game {

class BonusTextHolder : public engine::Component {
 public:
  engine::Ref<engine::Text> LaserBonusText;
  engine::Ref<engine::Text> ScopeBonusText;
  engine::Ref<engine::Text> HealthBonusText;
  engine::Ref<engine::Text> SpeedBonusText;

  void VisitFields(engine::FieldVisitor& v) override;

  // The text of a bonus; nullptr for None or when it is not set.
  engine::Text* TextOf(BonusType type) const;
};

}  // namespace game
