#include <gtest/gtest.h>

#include <string>

#include "game/economy/EncryptionUtility.h"
#include "game/economy/MonetizationUtils.h"

using game::MonetizationUtils;

TEST(MonetizationUtils, HashIdsOfKnownTexts) {
  EXPECT_EQ(MonetizationUtils::MakeHashId(""), 371857150);
  EXPECT_EQ(MonetizationUtils::MakeHashId("abc"), 1099313834);
}

TEST(MonetizationUtils, HashIdStopsAtTheFirstNul) {
  using namespace std::string_literals;
  EXPECT_EQ(MonetizationUtils::MakeHashId("abc\0def"s), MonetizationUtils::MakeHashId("abc"));
  // A NUL at an odd position ends the text too.
  EXPECT_EQ(MonetizationUtils::MakeHashId("ab\0cd"s), MonetizationUtils::MakeHashId("ab"));
  EXPECT_EQ(MonetizationUtils::MakeHashId("\0abc"s), MonetizationUtils::MakeHashId(""));
  EXPECT_NE(MonetizationUtils::MakeHashId("abcdef"), MonetizationUtils::MakeHashId("abc"));
}

TEST(MonetizationUtils, HashIdIsOverUtf16CodeUnitsNotUtf8Bytes) {
  // "é" is the two bytes C3 A9 in UTF-8 but one code unit 0xE9: only the even accumulator changes.
  const uint32_t a = (5381u * 33u) ^ 0xE9u;
  const int32_t expected = static_cast<int32_t>(a + 5381u * 1566083941u);
  EXPECT_EQ(MonetizationUtils::MakeHashId("\xC3\xA9"), expected);
  // A character outside the basic plane is two code units (a surrogate pair): U+1F600 = D83D DE00.
  const uint32_t a2 = (5381u * 33u) ^ 0xD83Du;
  const uint32_t b2 = (5381u * 33u) ^ 0xDE00u;
  EXPECT_EQ(MonetizationUtils::MakeHashId("\xF0\x9F\x98\x80"), static_cast<int32_t>(a2 + b2 * 1566083941u));
}

TEST(MonetizationUtils, HashIdOfEvenAndOddPositions) {
  // "ab": 'a' feeds A, 'b' feeds B.
  const uint32_t a = (5381u * 33u) ^ 'a';
  const uint32_t b = (5381u * 33u) ^ 'b';
  EXPECT_EQ(MonetizationUtils::MakeHashId("ab"), static_cast<int32_t>(a + b * 1566083941u));
  EXPECT_NE(MonetizationUtils::MakeHashId("ab"), MonetizationUtils::MakeHashId("ba"));
}

TEST(MonetizationUtils, Md5IsLowercaseHexOfTheUtf8Bytes) {
  EXPECT_EQ(MonetizationUtils::MakeMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MonetizationUtils::MakeMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  const std::vector<uint8_t> bytes{'a', 'b', 'c'};
  EXPECT_EQ(game::EncryptionUtility::MD5Encrypt(bytes), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(game::EncryptionUtility::MD5Encrypt("abc"), MonetizationUtils::MakeMD5("abc"));
}
