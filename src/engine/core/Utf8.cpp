/*
 * Converts between UTF-8 bytes and code points, and quotes raw bytes for display. Decoding and
 * validation share DecodeOne, which reports a length of at least 1 even on failure, so their loops
 * always advance.
 */
#include "engine/core/Utf8.h"

#include <cstdint>
#include <cstdio>

namespace engine {

namespace {

// Decodes one sequence at `i`: its code point, or nothing for a malformed stretch; `length` is how
// many bytes either takes.
bool DecodeOne(std::string_view s, size_t i, char32_t& codePoint, size_t& length) {
  // Unsigned, because a plain char may be negative for bytes from 0x80 up.
  const auto lead = static_cast<unsigned char>(s[i]);
  uint32_t cp = 0;
  size_t len = 0;
  if (lead < 0x80) {
    codePoint = lead;
    length = 1;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {  // C0 and C1 could only start overlong forms
    cp = lead & 0x1F;
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    cp = lead & 0x0F;
    len = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    cp = lead & 0x07;
    len = 4;
  } else {
    // A stray continuation byte or an impossible lead is skipped alone.
    length = 1;
    return false;
  }
  // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. The loop stops before a
  // byte that does not continue the sequence, so in E2 82 41 two bytes are malformed and the 41 is
  // still read as "A".
  size_t k = 1;
  for (; k < len && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (k < len || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // Covers the bytes read so far as one stretch: the encoded surrogate ED A0 80 yields a single
    // replacement character, not three.
    length = k;
    return false;
  }
  codePoint = cp;
  length = len;
  return true;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text, Utf8Malformed malformed) {
  std::u32string out;
  // Enough room, as a code point takes at least one byte.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t length = 0;
    if (DecodeOne(text, i, cp, length))
      out.push_back(cp);
    else if (malformed == Utf8Malformed::Replace)
      out.push_back(REPLACEMENT_CHARACTER);
    i += length;
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t length = 0;
    if (!DecodeOne(text, i, cp, length)) return false;
    i += length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past the Unicode range have no valid encoding.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT_CHARACTER;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The result is printable ASCII whatever the input: bytes 41 0A become "A\x0a" with the quotes
// included. Quotes and backslashes are escaped as hex too, so a backslash in the output always
// starts an escape.
std::string QuoteBytes(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + '"';
}

}  // namespace engine
