/*
 * Draws raw 32-bit numbers from one seeded Mersenne Twister and shapes them into ranges with its
 * own arithmetic.
 */
#include "engine/core/Random.h"

namespace engine {

void Random::Seed(uint32_t seed) {
  seed_ = seed;
  engine_.seed(seed);
}

uint32_t Random::NextUInt() {
  return static_cast<uint32_t>(engine_());
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first, as the difference can exceed an int. For Range(0, 10) the span is 10 and the
  // limit 4294967290, so the top six draws are redrawn.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t r;
  do {
    r = NextUInt();
  } while (r >= limit);
  return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::Value() {
  return static_cast<float>(static_cast<double>(NextUInt()) / 4294967295.0);
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace engine
