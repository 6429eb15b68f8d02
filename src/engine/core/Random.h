#pragma once
// The runtime's one seeded random source. The same seed gives the same sequence on every machine
// (no standard-library distributions, whose results differ between implementations).
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint32_t seed = 1) { Seed(seed); }
  void Seed(uint32_t seed);
  uint32_t seed() const { return seed_; }

  // An integer in [minInclusive, maxExclusive); answers minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive]; the bounds may come in either order.
  float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1].
  float Value();
  uint32_t NextUInt();

 private:
  std::mt19937 engine_;
  uint32_t seed_ = 1;
};

}  // namespace engine
