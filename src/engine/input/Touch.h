#pragma once
// One finger on the screen as the Input service reports it for the current frame.
#include "engine/math/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  // Small number that stays the finger's for as long as it touches; the lowest free one is reused.
  int fingerId = 0;
  Vec2 position{0, 0};       // screen pixels from the bottom-left corner
  Vec2 deltaPosition{0, 0};  // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace engine
