#pragma once
// A spawn pose in a match scene: the position and rotation of its scene object.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace game {

class SimpleStartPoint : public engine::Component {
 public:
  engine::Vec3 position() const;
  engine::Quat rotation() const;
};

}  // namespace game
