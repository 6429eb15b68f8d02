/*
 * Checks weighted random drawing from two sides: the fixed steps, where a set is sorted by weight
 * and a given roll is walked through it, and the draws themselves, tallied over many rolls by
 * Count. The seeds are fixed, so a share is compared within a tolerance but comes out the same on
 * a repeated run. The last test passes no random source, so its draws depend on the world whose
 * scope is active.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "engine/core/World.h"
#include "game/economy/WeightedRandomizer.h"

using game::WeightedChoices;
using game::WeightedRandomizer;

namespace {
using Choices = WeightedChoices<std::string>;

// Dereferences each draw without a check, so the set must hold at least one choice; an empty one
// draws nothing.
std::map<std::string, int> Count(const Choices& choices, engine::Random& random, int draws) {
  std::map<std::string, int> counts;
  for (int i = 0; i < draws; ++i) ++counts[*choices.TakeOne(random)];
  return counts;
}
}  // namespace

TEST(WeightedRandomizer, RollsWalkTheChoicesByAscendingWeight) {
  const auto sorted = Choices::Sort({{"B", 3}, {"A", 1}});
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].first, "A");
  // Weights 1 and 3 total 4, which makes the rolls 0 to 3: A covers roll 0, B covers 1 to 3.
  struct Case {
    int roll;
    const char* pick;
  } cases[] = {{0, "A"}, {1, "B"}, {2, "B"}, {3, "B"}};
  for (const auto& c : cases) EXPECT_EQ(*Choices::Pick(sorted, c.roll), c.pick) << c.roll;
}

TEST(WeightedRandomizer, SortKeepsTheGivenOrderOfEqualWeights) {
  const auto sorted = Choices::Sort({{"C", 2}, {"A", 1}, {"D", 2}, {"B", 1}});
  std::vector<std::string> order;
  for (auto& p : sorted) order.push_back(p.first);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(WeightedRandomizer, DrawsInProportionToWeightOnAFixedSeed) {
  engine::Random random(12345);
  const auto counts =
      Count(WeightedRandomizer::From(std::map<std::string, int>{{"A", 1}, {"B", 3}}), random, 20000);
  const double shareA = counts.count("A") ? counts.at("A") / 20000.0 : 0.0;
  // Over 20000 draws the standard deviation of the share is about 0.003, so 0.015 leaves roughly
  // five of them on either side.
  EXPECT_NEAR(shareA, 0.25, 0.015);
  EXPECT_EQ(counts.at("A") + counts.at("B"), 20000);
}

TEST(WeightedRandomizer, ZeroWeights) {
  engine::Random random(7);
  // A lone choice of weight 0 is the heaviest, so it is always drawn.
  EXPECT_EQ(Count(Choices({{"A", 0}}), random, 100).at("A"), 100);
  // Next to a weighted choice it never is.
  EXPECT_EQ(Count(Choices({{"A", 0}, {"B", 5}}), random, 500).count("A"), 0u);
  // All zero: the walk finds nothing and answers the last in sorted order.
  EXPECT_EQ(Count(Choices({{"A", 0}, {"B", 0}}), random, 50).at("B"), 50);
}

TEST(WeightedRandomizer, AnEmptySetDrawsNothing) {
  engine::Random random(1);
  EXPECT_FALSE(Choices({}).TakeOne(random));
  EXPECT_FALSE(WeightedRandomizer::From(std::map<std::string, int>{}).TakeOne(random));
}

TEST(WeightedRandomizer, TotalsBeyondOneIntDoNotWrap) {
  engine::Random random(99);
  const int big = std::numeric_limits<int>::max();
  // Two weights of the largest int sum to more than an int holds. A and B should each get about
  // 200 of the 400 draws, well clear of the bound of 150.
  const auto counts = Count(Choices({{"A", big}, {"B", big}, {"C", 1}}), random, 400);
  EXPECT_GT(counts.count("A") ? counts.at("A") : 0, 150);
  EXPECT_GT(counts.count("B") ? counts.at("B") : 0, 150);
}

TEST(WeightedRandomizer, UsesTheCurrentRuntimesSeededSource) {
  EXPECT_FALSE(Choices({{"A", 1}}).TakeOne()) << "no runtime, no draw";
  auto sequence = [](unsigned seed) {
    engine::World w;
    w.random().Seed(seed);
    engine::WorldScope scope(w);
    std::string out;
    const auto choices =
        WeightedRandomizer::From(std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 1}, {"c", 2}});
    for (int i = 0; i < 40; ++i) out += *choices.TakeOne();
    return out;
  };
  EXPECT_EQ(sequence(5), sequence(5));
  EXPECT_NE(sequence(5), sequence(6));
}
