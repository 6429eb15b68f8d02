#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/data/CharacterStats.h"
#include "game/data/IntAttribute.h"

using game::CharacterStats;

namespace {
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
  for (size_t i = 48; i < 55; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // -120 big-endian, then the float 0.25 (0x3E800000) at offset 12.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x88}));
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16)),
            (std::vector<uint8_t>{0x3E, 0x80, 0x00, 0x00}));
  CharacterStats back;
  ASSERT_TRUE(CharacterStats::Deserialize(bytes, back));
  EXPECT_EQ(back, s);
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
