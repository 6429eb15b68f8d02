#include "game/economy/MonetizationUtils.h"

#include <vector>

#include "game/economy/EncryptionUtility.h"

namespace game {

namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

// UTF-8 to UTF-16 code units; a malformed sequence becomes U+FFFD so every client agrees on the units.
std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  auto continuation = [&](size_t at) {
    return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
  };
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F;
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      len = 4;
    } else {
      out.push_back(REPLACEMENT);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < len && continuation(i + k); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (k < len || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(REPLACEMENT);
      i += k;  // skip the bytes that looked like one sequence
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

}  // namespace

int32_t MonetizationUtils::MakeHashId(std::string_view id) {
  const std::u16string units = ToUtf16(id);
  // Unsigned arithmetic wraps like the 32-bit integers the hash is defined on.
  uint32_t a = 5381, b = 5381;
  size_t i = 0;
  const size_t n = units.size();
  while (i < n) {
    if (units[i] == 0) break;
    a = (a * 33u) ^ units[i];
    if (i == n - 1) break;
    ++i;
    if (units[i] == 0) break;
    b = (b * 33u) ^ units[i];
    ++i;
  }
  return static_cast<int32_t>(a + b * 1566083941u);
}

std::string MonetizationUtils::MakeMD5(std::string_view text) {
  return EncryptionUtility::MD5Encrypt(text);
}

}  // namespace game
