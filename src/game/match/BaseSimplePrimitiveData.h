#pragma once
// Base of the shape markers (box, sphere, line) that level designers place to answer "a random
// position here". Despite "Data" in its name (the markers' authored name, kept for scenes and
// templates) it is a component on a scene object, not a data asset. Per axis a switch can replace the random
// offset with a fixed one; a fixed value is always an offset from the marker's world position, never an
// absolute coordinate. Rotation and scale of the marker do not matter.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace game {

class BaseSimplePrimitiveData : public engine::Component {
 public:
  bool isFixRandomX = false;
  float fixRandomX = 0;
  bool isFixRandomY = false;
  float fixRandomY = 0;
  bool isFixRandomZ = false;
  float fixRandomZ = 0;
  engine::Color gizmosColor{1, 0, 1, 1};  // how the authoring tools draw the shape

  void VisitFields(engine::FieldVisitor& v) override;
  // The base shape is a point: its position plus the fixed offsets.
  virtual engine::Vec3 GetRandomPosition();

 protected:
  // The offset on `axis` (0 X, 1 Y, 2 Z): its fixed value when switched on, else `draw()`. Axes are
  // drawn only when not fixed, in X, Y, Z order, so the random sequence is stable.
  template <typename Draw>
  float AxisOffset(int axis, Draw&& draw) const {
    const bool fixed[] = {isFixRandomX, isFixRandomY, isFixRandomZ};
    const float value[] = {fixRandomX, fixRandomY, fixRandomZ};
    return fixed[axis] ? value[axis] : draw();
  }
};

}  // namespace game
