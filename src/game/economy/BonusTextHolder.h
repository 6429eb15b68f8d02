#pragma once
// Holds the menu's four bonus time texts (on the menu camera's object); the timed bonuses write them
// every second while the menu scene is active, and the menu's text widgets show them.
#include <string>

#include "engine/core/Component.h"
#include "game/economy/BonusType.h"

namespace game {

class BonusTextHolder : public engine::Component {
 public:
  std::string LaserBonusText;
  std::string ScopeBonusText;
  std::string HealthBonusText;
  std::string SpeedBonusText;

  // The text of a bonus; nullptr for None.
  std::string* Text(BonusType type);
};

}  // namespace game
