#pragma once
// Draws one of several choices by integer weight, each with probability weight / total:
//
//   auto pick = game::WeightedRandomizer::From(weights).TakeOne();   // std::optional<T>
//
// The pairs are sorted by weight ascending (equal weights keep their given order), a roll in
// [0, total) walks them, subtracting each weight until the roll falls inside one; a walk that finds
// nothing (all weights 0) answers the heaviest, the last in sorted order. An empty set answers nothing.
// Rolls come from the runtime's seeded random source, so a run with the same seed draws the same.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace game {

template <typename T>
class WeightedChoices {
 public:
  using Pair = std::pair<T, int>;

  explicit WeightedChoices(std::vector<Pair> weights) : weights_(std::move(weights)) {}

  // The pairs by weight ascending; equal weights stay in their given order.
  static std::vector<Pair> Sort(std::vector<Pair> weights) {
    std::stable_sort(weights.begin(), weights.end(),
                     [](const Pair& a, const Pair& b) { return a.second < b.second; });
    return weights;
  }

  // The choice for a given roll (0 <= roll < total), as the draw walks it.
  static std::optional<T> Pick(const std::vector<Pair>& sorted, int64_t roll) {
    if (sorted.empty()) return std::nullopt;
    for (const auto& [choice, weight] : sorted) {
      if (roll < weight) return choice;
      roll -= weight;
    }
    return sorted.back().first;
  }

  static int64_t Total(const std::vector<Pair>& weights) {
    int64_t total = 0;
    for (const auto& p : weights) total += p.second;
    return total;
  }

  // Draws with `random`.
  std::optional<T> TakeOne(engine::Random& random) const {
    const auto sorted = Sort(weights_);
    return Pick(sorted, Roll(random, Total(sorted)));
  }
  // Draws with the current runtime's random source; nothing outside a runtime.
  std::optional<T> TakeOne() const {
    engine::World* w = engine::World::Current();
    if (!w) return std::nullopt;
    return TakeOne(w->random());
  }

  const std::vector<Pair>& weights() const { return weights_; }

 private:
  // A uniform integer in [0, total), 0 when total is 0 or less. Totals beyond one int are rolled wide.
  static int64_t Roll(engine::Random& random, int64_t total) {
    if (total <= 0) return 0;
    if (total <= std::numeric_limits<int>::max()) return random.Range(0, static_cast<int>(total));
    const uint64_t span = static_cast<uint64_t>(total);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
      r = (static_cast<uint64_t>(random.NextUInt()) << 32) | random.NextUInt();
    } while (r >= limit);
    return static_cast<int64_t>(r % span);
  }

  std::vector<Pair> weights_;
};

struct WeightedRandomizer {
  // From pairs of (choice, weight) in a given order: a vector of pairs or any map.
  template <typename Range>
  static auto From(const Range& weights) {
    using Pair = std::remove_cvref_t<decltype(*std::begin(weights))>;
    using T = std::remove_cvref_t<typename Pair::first_type>;
    std::vector<std::pair<T, int>> pairs;
    for (const auto& [choice, weight] : weights) pairs.emplace_back(choice, static_cast<int>(weight));
    return WeightedChoices<T>(std::move(pairs));
  }
};

}  // namespace game
