/*
 * Hands out the menu's time text for a given bonus: the four references are exposed as authored
 * fields, and TextOf picks one of them by type.
 */
#include "game/economy/BonusTextHolder.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(BonusTextHolder);

void BonusTextHolder::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, LaserBonusText);
  ARENA_FIELD(v, ScopeBonusText);
  ARENA_FIELD(v, HealthBonusText);
  ARENA_FIELD(v, SpeedBonusText);
}

engine::Text* BonusTextHolder::TextOf(BonusType type) const {
  switch (type) {
    case BonusType::Laser:
      return LaserBonusText.Get();
    case BonusType::Scope:
      return ScopeBonusText.Get();
    case BonusType::Health:
      return HealthBonusText.Get();
    case BonusType::Speed:
      return SpeedBonusText.Get();
    // With no default label, a compiler that warns about unhandled enumerators can point out a new
    // bonus type missing here.
    case BonusType::None:
      break;
  }
  return nullptr;
}

}  // namespace game
