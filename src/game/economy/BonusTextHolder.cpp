#include "game/economy/BonusTextHolder.h"

#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(BonusTextHolder);

std::string* BonusTextHolder::Text(BonusType type) {
  switch (type) {
    case BonusType::Laser:
      return &LaserBonusText;
    case BonusType::Scope:
      return &ScopeBonusText;
    case BonusType::Health:
      return &HealthBonusText;
    case BonusType::Speed:
      return &SpeedBonusText;
    case BonusType::None:
      break;
  }
  return nullptr;
}

}  // namespace game
