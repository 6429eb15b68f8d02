#pragma once
// Clips its element's tree to its rectangle, for drawing and for the pointer alike (scroll views).
#include "engine/core/Component.h"

namespace engine {

class RectMask : public Component {};

}  // namespace engine
