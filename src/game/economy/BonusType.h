#pragma once
// The four timed bonuses a player can buy in the menu.
#include "engine/core/Fields.h"

namespace game {

ARENA_ENUM(BonusType, None = 0, Laser = 1, Scope = 2, Health = 3, Speed = 4)

}  // namespace game
