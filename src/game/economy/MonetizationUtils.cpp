#include "game/economy/MonetizationUtils.h"

#include <vector>

#include "engine/core/Utf8.h"
#include "game/economy/EncryptionUtility.h"

namespace game {

namespace {

// UTF-8 to UTF-16 code units; a malformed stretch becomes U+FFFD so every client agrees on the units.
std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char32_t cp : engine::DecodeUtf8(s, engine::Utf8Malformed::Replace)) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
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
