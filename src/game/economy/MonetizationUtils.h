#pragma once
// Helpers shared by the economy: the item hash id (how items are named between clients) and MD5.
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

class MonetizationUtils {
 public:
  // The 32-bit hash id of an item id. Ids are UTF-8 in our files, but the hash is defined over 16-bit
  // code units, so the text is hashed as UTF-16; it stops at the first NUL. Every client computes the
  // same value, which is what lets hash ids name items in remote calls.
  static int32_t MakeHashId(std::string_view id);
  // Same as EncryptionUtility::MD5Encrypt(text): 32 lowercase hex digits.
  static std::string MakeMD5(std::string_view text);
};

}  // namespace game
