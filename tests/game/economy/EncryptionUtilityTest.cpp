/*
 * Encrypts and decrypts short texts with AES in CBC mode and compares the results with OpenSSL,
 * first from a fixed table and at the end by running the command line tool. Ciphertext is handled
 * as Base64, and plaintext is filled with zero bytes to whole 16-byte blocks, so a decrypted text
 * keeps those zeros until StripTrailingNuls removes them. Other tests cover wrong arguments,
 * damaged ciphertext, the Base64 helpers and generated IVs. The tests share just the constants and
 * PaddedLength, so they do not depend on each other's order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "game/economy/EncryptionUtility.h"

using game::EncryptionArgumentError;
using game::EncryptionError;
using game::EncryptionUtility;

namespace {

// One row of the table below. The length of key selects the cipher: 16 bytes for AES-128, 24 for
// AES-192 and 32 for AES-256. The cipher field holds Base64 text, not raw bytes.
struct KnownAnswer {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Produced by the OpenSSL command line over the text with its zero padding, e.g. for AES-128:
//   { printf '%s' "$P"; head -c $PAD /dev/zero; } | openssl enc -aes-128-cbc
//     -K $(printf 0123456789abcdef | xxd -p) -iv $(printf 1b4e28ba-2fa1-11 | xxd -p) -nopad -base64 -A
// (one line)
// with PAD = (16 - bytes % 16) % 16 and -aes-192-cbc / -aes-256-cbc for the longer keys.
constexpr const char* IV = "1b4e28ba-2fa1-11";
// Six texts under three key lengths. The two-item JSON is exactly 32 bytes and gets no padding,
// while the one-item JSON has 23 and gets 9 zeros. Both start with the same 16 bytes, so under one
// key and IV their first cipher blocks match and the Base64 differs from the second block on. The
// accented text has five characters but six bytes, which shows that padding counts bytes.
const KnownAnswer KNOWN_ANSWERS[] = {
    {"0123456789abcdef", "1500", "/s0+OOADMSvCAjW+WcYcfA=="},
    {"0123456789abcdef", "1234567890123456", "6tXQb4hV+DoefnwtsQmFlQ=="},
    {"0123456789abcdef", "-42", "Sam7zJeQRvUP3I2ZWM8adg=="},
    {"0123456789abcdef", "{\"itemNames\":[\"Sword\",\"Shield\"]}",
     "BpT91W+MqhJKvipmQ0GLbU5YwIgudApgwj4cKetjqxg="},
    {"0123456789abcdef", "{\"itemNames\":[\"Sword\"]}", "BpT91W+MqhJKvipmQ0GLbanib/Lpob3c4busGP5CBYQ="},
    {"0123456789abcdef", "h\xC3\xA9llo", "2iaYJIJjBR/IwTCruvEGXg=="},
    {"0123456789abcdefghijklmn", "1500", "VBzLHj1k06z8GlgCIYRSqA=="},
    {"0123456789abcdefghijklmn", "1234567890123456", "9bhcdap5vSFhyVTcQZVOsA=="},
    {"0123456789abcdefghijklmn", "-42", "ZWdq14v2shQd1Bu43qpIcw=="},
    {"0123456789abcdefghijklmn", "{\"itemNames\":[\"Sword\",\"Shield\"]}",
     "RK6FI1kyvl1FeEcvdV6vBk0ep0h4OQNm05KevGQ7374="},
    {"0123456789abcdefghijklmn", "{\"itemNames\":[\"Sword\"]}",
     "RK6FI1kyvl1FeEcvdV6vBtzC9ATXS7UpSjcCbb75D8Y="},
    {"0123456789abcdefghijklmn", "h\xC3\xA9llo", "H1XbQ4xPHgoN8rVFaut2Nw=="},
    {"0123456789abcdefghijklmnopqrstuv", "1500", "Q16vRjp0ZwTCzJ5Jnc8tWQ=="},
    {"0123456789abcdefghijklmnopqrstuv", "1234567890123456", "MRd/74+P9r+cYdH15+e6/g=="},
    {"0123456789abcdefghijklmnopqrstuv", "-42", "NetpU/VSirvgIiQFs98ceA=="},
    {"0123456789abcdefghijklmnopqrstuv", "{\"itemNames\":[\"Sword\",\"Shield\"]}",
     "bWdNoRpBAwNX67EdjMO1Ir6X+VuJo0DP4yqzF0eqS1w="},
    {"0123456789abcdefghijklmnopqrstuv", "{\"itemNames\":[\"Sword\"]}",
     "bWdNoRpBAwNX67EdjMO1Ih3iyfVmWvPupnydW8UT1jo="},
    {"0123456789abcdefghijklmnopqrstuv", "h\xC3\xA9llo", "3DaVhJiP7ticOUpxkxtg8g=="},
};

// Rounds up to a multiple of 16 by integer division: 4 gives 19 / 16 * 16 = 16, 16 stays 16, and
// 17 gives 32. Zero stays zero.
size_t PaddedLength(size_t n) {
  return (n + 15) / 16 * 16;
}

}  // namespace

TEST(EncryptionUtility, MatchesOpensslKnownAnswers) {
  for (const auto& k : KNOWN_ANSWERS) {
    SCOPED_TRACE(std::string(k.key) + " / " + k.plain);
    EXPECT_EQ(EncryptionUtility::AESEncrypt(k.plain, k.key, IV), k.cipher);
    const std::string plain = k.plain;
    std::string expected = plain;
    // AESDecrypt returns whole blocks, so "1500" is expected back as four digits followed by
    // twelve NUL bytes.
    expected.resize(PaddedLength(plain.size()), '\0');
    EXPECT_EQ(EncryptionUtility::AESDecrypt(k.cipher, k.key, IV), expected);
  }
}

// A text that already fills its last block gets no extra one, unlike PKCS#7 padding, which would
// turn 16 bytes into 32.
TEST(EncryptionUtility, ZeroPaddingOnlyUpToTheNextBlock) {
  const std::string key = "0123456789abcdef";
  struct Case {
    std::string plain;
    size_t cipherBytes;
  } cases[] = {{"1", 16},
               {"123456789012345", 16},
               {"1234567890123456", 16},
               {"12345678901234567", 32},
               {std::string(32, 'x'), 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const auto bytes = EncryptionUtility::Base64Decode(EncryptionUtility::AESEncrypt(c.plain, key, IV));
    // Base64Decode gives an empty result for malformed text, so this must stop the test before the
    // result is dereferenced.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), c.cipherBytes);
    const std::string decrypted =
        EncryptionUtility::AESDecrypt(EncryptionUtility::AESEncrypt(c.plain, key, IV), key, IV);
    EXPECT_EQ(decrypted.size(), c.cipherBytes);
    // Zero padding cannot be told apart from zero bytes that belong to the text. The round trip is
    // exact here because none of these texts ends in a NUL.
    EXPECT_EQ(EncryptionUtility::StripTrailingNuls(decrypted), c.plain);
  }
}

TEST(EncryptionUtility, ByteAndTextFormsAgree) {
  const std::string key = "0123456789abcdefghijklmn";
  const std::vector<uint8_t> keyBytes(key.begin(), key.end());
  // The range stops after the 16 characters of the IV and so leaves out the terminating zero of
  // the literal.
  const std::vector<uint8_t> ivBytes(IV, IV + 16);
  const std::string cipher = EncryptionUtility::AESEncrypt("1500", keyBytes, ivBytes);
  EXPECT_EQ(cipher, EncryptionUtility::AESEncrypt("1500", key, IV));
  EXPECT_EQ(EncryptionUtility::StripTrailingNuls(EncryptionUtility::AESDecrypt(cipher, keyBytes, ivBytes)),
            "1500");
}

// Each case spoils one argument and keeps the others valid, so the reported parameter does not
// depend on the order in which arguments are checked.
TEST(EncryptionUtility, ArgumentErrorsNameTheParameter) {
  const std::string key = "0123456789abcdef";
  // A real ciphertext, so that the decryption cases with an empty key or IV cannot fail because of
  // their first argument.
  const std::string cipher = EncryptionUtility::AESEncrypt("1", key, IV);
  struct Case {
    std::function<void()> call;
    const char* parameter;
  } cases[] = {
      {[&] { EncryptionUtility::AESEncrypt("", key, IV); }, "plainText"},
      {[&] { EncryptionUtility::AESEncrypt("1", "", IV); }, "Key"},
      {[&] { EncryptionUtility::AESEncrypt("1", "short key", IV); }, "Key"},
      {[&] { EncryptionUtility::AESEncrypt("1", std::string(33, 'k'), IV); }, "Key"},
      {[&] { EncryptionUtility::AESEncrypt("1", key, ""); }, "IV"},
      {[&] { EncryptionUtility::AESEncrypt("1", key, "123"); }, "IV"},
      {[&] { EncryptionUtility::AESDecrypt("", key, IV); }, "cipherText"},
      {[&] { EncryptionUtility::AESDecrypt(cipher, "", IV); }, "Key"},
      {[&] { EncryptionUtility::AESDecrypt(cipher, key, ""); }, "IV"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached when the call returns normally. ADD_FAILURE does not leave the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error for " << c.parameter;
    } catch (const EncryptionArgumentError& e) {
      EXPECT_EQ(e.parameter(), c.parameter);
    }
  }
}

TEST(EncryptionUtility, DamagedCiphertextIsAnErrorNotACrash) {
  const std::string key = "0123456789abcdef";
  // The inputs fail at different stages: characters outside the alphabet, a length that is not a
  // multiple of four, and text such as "AAAA" that decodes to 3 bytes and so is no whole cipher
  // block. The slashes are valid characters but do not make whole blocks either. In "A===" a
  // single character carries 6 bits, too few for one byte.
  for (const char* bad : {"not base64!", "abc", "AAAA", "////////////////////////////", "A==="}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(EncryptionUtility::AESDecrypt(bad, key, IV), EncryptionError);
  }
}

TEST(EncryptionUtility, Base64IsStandardWithPadding) {
  const std::string text = "any carnal pleas";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  EXPECT_EQ(EncryptionUtility::Base64Encode(std::span(bytes).first(1)), "YQ==");
  EXPECT_EQ(EncryptionUtility::Base64Encode(std::span(bytes).first(2)), "YW4=");
  EXPECT_EQ(EncryptionUtility::Base64Encode(std::span(bytes).first(3)), "YW55");
  // These 24 bits split into the six-bit values 62, 63, 62, 63, the two places where the standard
  // alphabet has + and / and the URL-safe one has - and _.
  const std::vector<uint8_t> high{0xFB, 0xFF, 0xBF};
  EXPECT_EQ(EncryptionUtility::Base64Encode(high), "+/+/");
  for (size_t n = 0; n <= bytes.size(); ++n) {
    auto encoded = EncryptionUtility::Base64Encode(std::span(bytes).first(n));
    // Empty input is still encoded above, but its round trip is not checked.
    if (n == 0) continue;
    auto decoded = EncryptionUtility::Base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
  }
  EXPECT_FALSE(EncryptionUtility::Base64Decode("YQ= ="));
  EXPECT_FALSE(EncryptionUtility::Base64Decode("Y==="));
}

TEST(EncryptionUtility, GeneratedIvsAreUuidPrefixesAndNew) {
  // The groups add up to 8 + 1 + 4 + 1 + 2 = 16 characters, which is the length an IV needs when
  // its text is used as bytes.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{2}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string iv = EncryptionUtility::GenerateIV();
    EXPECT_TRUE(std::regex_match(iv, form)) << iv;
    // A random (version 4) UUID has its version digit right after the second dash.
    EXPECT_EQ(iv[14], '4') << iv;
    seen.insert(iv);
  }
  // The set drops repeats, so 50 entries mean 50 different IVs. Thirteen random hex digits make a
  // chance repeat practically impossible.
  EXPECT_EQ(seen.size(), 50u);
}

// Cross-checks fresh IVs and several lengths against the installed OpenSSL command line.
TEST(EncryptionUtility, AgreesWithOpensslCommandLineOnFreshIvs) {
  if (std::system("openssl version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "openssl command line not installed";
  const std::string keys[] = {"0123456789abcdef", "abcdefghijklmnopqrstuvwx",
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"};
  const std::string plains[] = {"7", "2147483647", "{\"itemNames\":[]}",
                                "{\"itemNames\":[\"CharacterKnight\"]}"};
  // The -K and -iv options take hexadecimal. Iterating as unsigned char keeps bytes from 0x80 up
  // at two digits, which with the terminator fill buf.
  auto hex = [](const std::string& s) {
    std::string out;
    char buf[3];
    for (unsigned char c : s) {
      std::snprintf(buf, sizeof buf, "%02x", c);
      out += buf;
    }
    return out;
  };
  for (const auto& key : keys) {
    for (const auto& plain : plains) {
      const std::string iv = EncryptionUtility::GenerateIV();
      std::string padded = plain;
      // With -nopad openssl refuses a partial block, so the zeros have to be added here.
      padded.resize(PaddedLength(plain.size()), '\0');
      const std::string command = "printf '" +
                                  [&] {
                                    std::string escaped;
                                    for (unsigned char c : padded) {
                                      char buf[6];
                                      // Octal escapes let printf produce the NUL padding, which a
                                      // command line cannot hold, and keep the JSON quotes away
                                      // from the shell. "7" becomes \067.
                                      std::snprintf(buf, sizeof buf, "\\%03o", c);
                                      escaped += buf;
                                    }
                                    return escaped;
                                  }() +
                                  "' | openssl enc -aes-" + std::to_string(key.size() * 8) + "-cbc -K " +
                                  hex(key) + " -iv " + hex(iv) + " -nopad -base64 -A";
      FILE* pipe = popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string out;
      char buf[256];
      while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
      // The pipeline's status is that of openssl, so a failed run stops here instead of showing up
      // as a wrong ciphertext.
      ASSERT_EQ(pclose(pipe), 0) << command;
      EXPECT_EQ(EncryptionUtility::AESEncrypt(plain, key, iv), out) << command;
    }
  }
}
