/*
 * Checks the arithmetic and byte format of the character bonus record, and the level curve that
 * turns a level into an integer. The record tests share one sample whose fields hold awkward
 * values, so a field that is dropped, swapped or rounded shows up in a comparison. The curve tests
 * first pin hand-worked results, then compare ordinary inputs with a plain reference formula, and
 * finally try ranges, growths and levels where that formula would overflow or leave its bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "game/data/CharacterStats.h"
#include "game/data/IntAttribute.h"

using game::CharacterStats;

namespace {
// Gives each of the twelve fields a different value, so two fields read in the wrong order cannot
// compare equal. The largest int sets up the wrap-around check, and the negative zero has a sign
// that ordinary float equality cannot see.
CharacterStats Sample() {
  CharacterStats s;
  s.addMaxHp = -120;
  s.addMaxArmor = 2147483647;
  s.addMoveSpeed = 3;
  s.addWeaponDamageRate = 0.25f;
  s.addReduceDamageRate = -0.0f;
  s.addArmorReduceDamage = 1.0f / 3.0f;
  s.addExpRate = -2.5f;
  s.addScoreRate = 1e-7f;
  s.addHpRecoveryRate = 100.f;
  s.addArmorRecoveryRate = -0.125f;
  s.addDamageRateLeechHp = 0.05f;
  s.addWeaponReduceRecoil = 7.75f;
  return s;
}
}  // namespace

// Adding a default record turns the sample's -0.0 into +0.0, so the first check also needs
// equality to treat both zeros as the same. Armor goes from 2147483647 to -2147483648 when 1 is
// added, and subtracting that 1 wraps it back.
TEST(CharacterStats, AddsAndSubtractsFieldByFieldWithWrapAround) {
  const CharacterStats s = Sample();
  EXPECT_EQ(s + CharacterStats{}, s);
  EXPECT_EQ(s - s, CharacterStats{});
  CharacterStats one;
  one.addMaxArmor = 1;
  one.addExpRate = 0.5f;
  const CharacterStats sum = s + one;
  EXPECT_EQ(sum.addMaxArmor, std::numeric_limits<int32_t>::min()) << "32-bit wrap-around";
  EXPECT_FLOAT_EQ(sum.addExpRate, -2.0f);
  EXPECT_EQ((sum - one).addMaxArmor, s.addMaxArmor);
}

TEST(CharacterStats, NetworkFormIs55BigEndianBytesAndRoundTrips) {
  const CharacterStats s = Sample();
  const auto bytes = s.Serialize();
  ASSERT_EQ(bytes.size(), 55u);
  // Twelve fields of four bytes fill bytes 0 to 47; the seven bytes after them must be zero.
  for (size_t i = 48; i < 55; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // -120 big-endian, then the float 0.25 (0x3E800000) at offset 12.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x88}));
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16)),
            (std::vector<uint8_t>{0x3E, 0x80, 0x00, 0x00}));
  CharacterStats back;
  ASSERT_TRUE(CharacterStats::Deserialize(bytes, back));
  EXPECT_EQ(back, s);
  // Equality holds for 0.0 and -0.0 alike, so only the sign bit shows that the float's exact bits
  // came through.
  EXPECT_TRUE(std::signbit(back.addReduceDamageRate)) << "negative zero survives";
}

TEST(CharacterStats, ReaderTakesTheFirst48BytesAndRefusesShortPayloads) {
  auto bytes = Sample().Serialize();
  bytes.resize(48);
  CharacterStats back;
  EXPECT_TRUE(CharacterStats::Deserialize(bytes, back));
  EXPECT_EQ(back, Sample());
  bytes.push_back(0xAB);  // trailing bytes are ignored, whatever they hold
  EXPECT_TRUE(CharacterStats::Deserialize(bytes, back));
  // One byte short of the twelve fields. The target still holds the sample from the read before,
  // so the last check proves that a refused payload resets it to defaults instead of leaving old
  // or half-read values.
  bytes.resize(47);
  EXPECT_FALSE(CharacterStats::Deserialize(bytes, back));
  EXPECT_EQ(back, CharacterStats{});
}

TEST(IntAttribute, LevelCurve) {
  struct Case {
    int min, max;
    float growth;
    int level, maxLevel, expected;
  };
  for (const Case& c : {
           Case{10, 100, 2, 5, 10, 28},    // worked example: t = 4/9, t^2 * 90 = 17.8 -> 18
           Case{10, 100, 2, 1, 10, 10},    // level 1 gives the minimum
           Case{10, 100, 2, 10, 10, 100},  // the maximum level gives the maximum
           Case{10, 100, 2, 25, 10, 100},  // above the maximum
           Case{10, 100, 2, 0, 10, 10},    // zero and below count as level 1
           Case{10, 100, 2, -4, 10, 10}, Case{0, 90, 1, 4, 10, 30},  // growth 1 is a straight line
           Case{5, 50, 1, 1, 1, 5},                                  // a one-level curve answers its minimum
       }) {
    game::IntAttribute a{c.min, c.max, c.growth};
    EXPECT_EQ(a.Calculate(c.level, c.maxLevel), c.expected) << "level " << c.level << "/" << c.maxLevel;
  }
}

namespace {
// The curve as it was computed before it was made range-safe, for inputs where that was defined.
int OrdinaryCurve(int min, int max, float growth, int level, int maxLevel) {
  // The level is limited to 1..m before the division, so t stays within 0..1. A single-level curve
  // returns early because m - 1 would be a zero divisor.
  int c = level < 1 ? 1 : level;
  const int m = maxLevel < 1 ? 1 : maxLevel;
  if (c > m) c = m;
  if (m == 1) return min;
  const float t = static_cast<float>(c - 1) / static_cast<float>(m - 1);
  // Rounding is upwards, not away from the start. From 100 down to 10 with growth 2, level 5 of 10
  // gives ceil(-17.8) = -17, so the result is 83.
  return min + static_cast<int>(std::ceil(std::pow(t, growth) * static_cast<float>(max - min)));
}
}  // namespace

TEST(IntAttribute, OrdinaryCurvesGiveTheSameResultsBitForBit) {
  // The bounds keep the reference formula defined: no span overflows an int, and 16777215 still
  // fits a float exactly. Rising, falling, flat and negative ranges are all present.
  const std::pair<int, int> bounds[] = {{0, 100},     {10, 100},           {100, 10}, {-50, 50},    {1, 2},
                                        {250, 12000}, {-1000000, 1000000}, {7, 7},    {0, 16777215}};
  const float growths[] = {0.1f, 0.5f, 0.75f, 1.0f, 1.3f, 2.0f, 3.0f, 7.5f};
  int compared = 0;
  for (auto [min, max] : bounds)
    for (float growth : growths)
      for (int maxLevel : {1, 2, 3, 10, 30, 100})
        for (int level = 0; level <= maxLevel + 1; ++level) {
          const game::IntAttribute a{min, max, growth};
          ASSERT_EQ(a.Calculate(level, maxLevel), OrdinaryCurve(min, max, growth, level, maxLevel))
              << min << ".." << max << " growth " << growth << " level " << level << "/" << maxLevel;
          ++compared;
        }
  // Guards against loops that silently compare too little: 9 bounds, 8 growths and 158 level pairs
  // make 11376 comparisons.
  EXPECT_GT(compared, 10000);
}

TEST(IntAttribute, ExtremeCurvesClampToTheirBounds) {
  constexpr int LOWEST = std::numeric_limits<int>::min();
  constexpr int HIGHEST = std::numeric_limits<int>::max();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int min, max;
    float growth;
    int level, maxLevel, expected;
    const char* why;
  };
  // With growth -1, level 5 of 10 gives t = 4/9 and a power of 2.25, so 0..100 would reach 225 and
  // 100..0 would reach -125; both must stop at the maximum field's value. The lowest int as a
  // level must be raised to 1 before 1 is subtracted, or the subtraction overflows.
  const Case cases[] = {
      {LOWEST, HIGHEST, 1, 1, 10, LOWEST, "the whole int range, first level"},
      {LOWEST, HIGHEST, 1, 10, 10, HIGHEST, "the whole int range, last level"},
      {0, HIGHEST, 1, 10, 10, HIGHEST, "a span that rounds past the int range as a float"},
      {HIGHEST, 0, 1, 10, 10, 0, "a falling curve of the same span"},
      {HIGHEST - 5, HIGHEST, 2, 50, 100, HIGHEST - 3, "next to the top: (49/99)^2 * 5 = 1.22 -> 2"},
      {0, 100, -1, 1, 10, 100, "a negative growth makes the first level's power infinite"},
      {0, 100, -1, 5, 10, 100, "a negative growth overshoots"},
      {100, 0, -1, 5, 10, 0, "and undershoots a falling curve"},
      {0, 100, 1e30f, 5, 10, 0, "a huge growth stays at the start"},
      {0, 100, 1e30f, 10, 10, 100, "until the last level"},
      {0, 100, inf, 5, 10, 0, "an infinite growth"},
      {0, 100, nan, 5, 10, 0, "a NaN growth answers the minimum"},
      {-20, -10, 2, HIGHEST, HIGHEST, -10, "the largest levels"},
      {-20, -10, 2, LOWEST, HIGHEST, -20, "the lowest level"},
  };
  for (const Case& c : cases) {
    const game::IntAttribute a{c.min, c.max, c.growth};
    EXPECT_EQ(a.Calculate(c.level, c.maxLevel), c.expected) << c.why;
  }
}

TEST(IntAttribute, TheWholeIntRangeClimbsWithinItsBounds) {
  const game::IntAttribute a{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 2};
  // Starting from the lowest int makes the first comparison hold for whatever level 1 returns.
  // After that, a single overflow in the span of 2^32 - 1 would show as a drop between
  // neighbouring levels.
  int previous = std::numeric_limits<int>::min();
  for (int level = 1; level <= 50; ++level) {
    const int value = a.Calculate(level, 50);
    EXPECT_GE(value, previous) << "level " << level;
    previous = value;
  }
  EXPECT_EQ(previous, std::numeric_limits<int>::max());
}
