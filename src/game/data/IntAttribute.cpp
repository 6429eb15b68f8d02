#include "game/data/IntAttribute.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Fields.h"

namespace game {

int IntAttribute::Calculate(int currentLevel, int maxLevel) const {
  int c = currentLevel < 1 ? 1 : currentLevel;
  const int m = maxLevel < 1 ? 1 : maxLevel;
  if (c > m) c = m;
  // 0/0 for a one-level curve: level 1 is the whole curve, so it gives minValue.
  if (m == 1) return minValue;
  const float t = static_cast<float>(c - 1) / static_cast<float>(m - 1);
  // The span in 64 bits: maxValue - minValue overflows an int for curves across most of its range.
  // Converted to float it is the same value as before wherever the int did not overflow, so every
  // ordinary curve gives the same results, bit for bit.
  const int64_t span = static_cast<int64_t>(maxValue) - minValue;
  const float scaled = std::pow(t, growth) * static_cast<float>(span);
  if (std::isnan(scaled)) return minValue;  // a NaN growth has no curve to walk
  // Summed in double (exact for these magnitudes) and held to the curve's bounds: a growth that makes
  // the power infinite, or a float span rounded past an int's range, cannot leave them.
  const double value = static_cast<double>(minValue) + static_cast<double>(std::ceil(scaled));
  const double low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
  return static_cast<int>(std::clamp(value, low, high));
}

void IntAttribute::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, minValue);
  ARENA_FIELD(v, maxValue);
  ARENA_FIELD(v, growth);
}

}  // namespace game
