#include "game/data/IntAttribute.h"

#include <cmath>

#include "engine/core/Fields.h"

namespace game {

int IntAttribute::Calculate(int currentLevel, int maxLevel) const {
  int c = currentLevel < 1 ? 1 : currentLevel;
  const int m = maxLevel < 1 ? 1 : maxLevel;
  if (c > m) c = m;
  // 0/0 for a one-level curve: level 1 is the whole curve, so it gives minValue.
  if (m == 1) return minValue;
  const float t = static_cast<float>(c - 1) / static_cast<float>(m - 1);
  const float scaled = std::pow(t, growth) * static_cast<float>(maxValue - minValue);
  return minValue + static_cast<int>(std::ceil(scaled));
}

void IntAttribute::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, minValue);
  ARENA_FIELD(v, maxValue);
  ARENA_FIELD(v, growth);
}

}  // namespace game
