/*
 * Only makes the marker component known to the engine's type registry.
 */
#include "game/input/MobileSwipeAndPinchArea.h"

#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileSwipeAndPinchArea);

}  // namespace game
