#pragma once
// A level-scaled integer curve from minValue (level 1) to maxValue (the maximum level), shaped by the
// growth exponent (1 is a straight line).
#include <cstdint>

namespace engine {
class FieldVisitor;
}

namespace game {

struct IntAttribute {
  int32_t minValue = 0;
  int32_t maxValue = 0;
  float growth = 1;

  // Levels below 1 count as 1 and above the maximum as the maximum. A maximum level of 1 or less
  // has no curve to walk and answers minValue. The result never leaves [minValue, maxValue] (either
  // order): extreme spans and growths clamp to the bounds, and a NaN growth answers minValue.
  int Calculate(int currentLevel, int maxLevel) const;
  void VisitFields(engine::FieldVisitor& v);
};

}  // namespace game
