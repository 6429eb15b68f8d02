#pragma once
// An element that only marks its rectangle as a touch control area; it has no behaviour of its own.
#include "engine/core/Component.h"
#include "game/input/IMobileInputArea.h"

namespace game {

class MobileSwipeAndPinchArea : public engine::Component, public IMobileInputArea {};

}  // namespace game
