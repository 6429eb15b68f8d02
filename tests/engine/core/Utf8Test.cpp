/*
 * Checks the engine's UTF-8 decoder, validator, encoder and byte quoting against fixed byte
 * strings. One table of inputs drives the decoder in both malformed modes as well as the
 * validator, so the three have to agree on what counts as malformed. The encoder is then checked
 * by decoding its own output again.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Utf8.h"

using engine::Utf8Malformed;

TEST(Utf8, DecodesOnlyShortestFormsOfScalarValues) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string replaced;  // malformed stretches as U+FFFD
  };
  const std::u32string bad(1, engine::REPLACEMENT_CHARACTER);
  // The number of bad entries matters: C0 AF yields two replacements, one per byte, while E0 80 AF
  // collapses into one.
  const Case cases[] = {
      {"ascii", "Kai", U"Kai"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"overlong slash (two bytes)", "\xC0\xAF", bad + bad},
      {"overlong NUL (two bytes)", "\xC0\x80", bad + bad},
      {"overlong slash (three bytes)", "\xE0\x80\xAF", bad},
      {"overlong (four bytes)", "\xF0\x80\x80\xAF", bad},
      {"surrogate", "\xED\xA0\x80", bad},
      {"above U+10FFFF", "\xF4\x90\x80\x80", bad},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", bad + bad + bad + bad + bad},
      {"lone continuation", "a\x80z", U"a" + bad + U"z"},
      {"truncated at the end", "ok\xE2\x82", U"ok" + bad},
      {"truncated before ascii", "\xE2\x82z", bad + U"z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine::DecodeUtf8(c.bytes, Utf8Malformed::Replace), c.replaced);
    // The Skip result is derived by dropping every U+FFFD, which works because no input row
    // encodes a genuine U+FFFD.
    std::u32string skipped;
    for (char32_t cp : c.replaced)
      if (cp != engine::REPLACEMENT_CHARACTER) skipped += cp;
    EXPECT_EQ(engine::DecodeUtf8(c.bytes, Utf8Malformed::Skip), skipped);
    EXPECT_EQ(engine::IsValidUtf8(c.bytes),
              c.replaced.find(engine::REPLACEMENT_CHARACTER) == std::u32string::npos);
  }
}

TEST(Utf8, EncodingRoundTripsAndReplacesWhatIsNotAScalarValue) {
  // Values sit at length boundaries: U+07FF is the last two-byte form, U+0800 the first three-byte
  // one, U+10000 the first four-byte one.
  for (char32_t cp :
       {U'\0', U'A', U'\u00E9', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    std::string bytes;
    engine::AppendUtf8(bytes, cp);
    EXPECT_TRUE(engine::IsValidUtf8(bytes)) << static_cast<uint32_t>(cp);
    EXPECT_EQ(engine::DecodeUtf8(bytes, Utf8Malformed::Replace), std::u32string(1, cp));
  }
  for (char32_t cp : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000)}) {
    std::string bytes;
    engine::AppendUtf8(bytes, cp);
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(bytes, "\xEF\xBF\xBD") << static_cast<uint32_t>(cp);
  }
}

TEST(Utf8, QuotedBytesArePrintable) {
  EXPECT_EQ(engine::QuoteBytes("Sword"), "\"Sword\"");
  EXPECT_EQ(engine::QuoteBytes("a\xFF\"\n"), "\"a\\xff\\x22\\x0a\"");
}
