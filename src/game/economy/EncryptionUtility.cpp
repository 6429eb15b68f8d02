/*
 * Turns text into zero-padded AES-CBC ciphertext in Base64 and back, and computes MD5 hex digests.
 * The overloads taking text only view their arguments as bytes and pass them on; the byte
 * overloads hold the logic. Both directions check key and IV first and then share RunCipher, which
 * needs whole blocks: encryption pads up to them and decryption rejects anything else. Bad
 * arguments raise EncryptionArgumentError, undecodable data and library failures raise
 * EncryptionError. Nothing is kept between calls, so the caller must supply the same key and IV to
 * both directions.
 */
#include "game/economy/EncryptionUtility.h"

#include <openssl/evp.h>
#include <uuid/uuid.h>

#include <memory>

namespace game {

namespace {

// A view, not a copy: the span is valid only as long as the characters behind `s`.
std::span<const uint8_t> BytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The key length alone selects the AES variant. The lengths here must match IsValidKeyLength,
// which CheckKeyAndIv applies before RunCipher gets this far.
const EVP_CIPHER* CipherFor(size_t keyBytes) {
  switch (keyBytes) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

// The key is checked before the IV, so when both are wrong the error names "Key".
void CheckKeyAndIv(std::span<const uint8_t> key, std::span<const uint8_t> iv) {
  if (key.empty()) throw EncryptionArgumentError("Key", "must not be empty");
  if (!EncryptionUtility::IsValidKeyLength(key.size()))
    throw EncryptionArgumentError("Key", "must be 16, 24 or 32 bytes, not " + std::to_string(key.size()));
  if (iv.empty()) throw EncryptionArgumentError("IV", "must not be empty");
  if (iv.size() != EncryptionUtility::BLOCK_SIZE)
    throw EncryptionArgumentError("IV", "must be 16 bytes, not " + std::to_string(iv.size()));
}

// Lets the unique_ptr in RunCipher free the context on its throwing paths as well.
struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Runs CBC over whole blocks with the library's own padding switched off: the zero padding is ours.
EncryptionUtility::Bytes RunCipher(std::span<const uint8_t> input, std::span<const uint8_t> key,
                                   std::span<const uint8_t> iv, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw EncryptionError("cannot create a cipher context");
  if (EVP_CipherInit_ex(ctx.get(), CipherFor(key.size()), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) !=
      1)
    throw EncryptionError("cannot initialise AES");
  // Must follow the init call. With the library's padding left on, encryption would append a
  // further block and decryption would reject zero-padded data.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // One block more than the input is the most EVP_CipherUpdate may write; the surplus is cut off
  // below.
  EncryptionUtility::Bytes out(input.size() + EncryptionUtility::BLOCK_SIZE);
  int written = 0, last = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
    throw EncryptionError("AES failed");
  // Without library padding the final step adds nothing, so the result is as long as the input.
  out.resize(static_cast<size_t>(written + last));
  return out;
}

}  // namespace

std::string EncryptionUtility::GenerateIV() {
  uuid_t id;
  uuid_generate_random(id);
  // A UUID's text is 36 characters plus the terminating NUL. The first 16 of them (8 + 1 + 4 + 1 +
  // 2, dashes included) give exactly one block.
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(text, 16);
}

std::string EncryptionUtility::AESEncrypt(std::string_view text, std::string_view key, std::string_view iv) {
  return AESEncrypt(text, BytesOf(key), BytesOf(iv));
}

std::string EncryptionUtility::AESEncrypt(std::string_view text, std::span<const uint8_t> key,
                                          std::span<const uint8_t> iv) {
  if (text.empty()) throw EncryptionArgumentError("plainText", "must not be empty");
  CheckKeyAndIv(key, iv);
  // Copied because the padding extends it. A 20-byte text grows by 16 - 4 = 12 to 32 bytes, which
  // become 44 Base64 characters.
  Bytes plain(BytesOf(text).begin(), BytesOf(text).end());
  // Zero bytes up to the next whole block; none when the text already fills its last block.
  if (plain.size() % BLOCK_SIZE != 0) plain.resize(plain.size() + BLOCK_SIZE - plain.size() % BLOCK_SIZE, 0);
  return Base64Encode(RunCipher(plain, key, iv, true));
}

std::string EncryptionUtility::AESDecrypt(std::string_view text, std::string_view key, std::string_view iv) {
  return AESDecrypt(text, BytesOf(key), BytesOf(iv));
}

std::string EncryptionUtility::AESDecrypt(std::string_view text, std::span<const uint8_t> key,
                                          std::span<const uint8_t> iv) {
  if (text.empty()) throw EncryptionArgumentError("cipherText", "must not be empty");
  CheckKeyAndIv(key, iv);
  // Key and IV have passed by now, so failures from here on concern the data and are reported as
  // EncryptionError.
  auto cipher = Base64Decode(text);
  if (!cipher) throw EncryptionError("ciphertext is not Base64");
  if (cipher->empty() || cipher->size() % BLOCK_SIZE != 0)
    throw EncryptionError("ciphertext is not a whole number of AES blocks");
  Bytes plain = RunCipher(*cipher, key, iv, false);
  // Built from the byte range rather than as a C string, so NULs inside or at the end of the text
  // are kept.
  return std::string(plain.begin(), plain.end());
}

std::string EncryptionUtility::MD5Encrypt(std::string_view str) {
  return MD5Encrypt(BytesOf(str));
}

std::string EncryptionUtility::MD5Encrypt(std::span<const uint8_t> input) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The library sets `length`, 16 for MD5; the buffer has room for its largest digest. Empty input
  // is accepted and has a digest too.
  if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr) != 1)
    throw EncryptionError("MD5 failed");
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so that 0x3A becomes "3a".
    out.push_back(HEX[digest[i] >> 4]);
    out.push_back(HEX[digest[i] & 0xF]);
  }
  return out;
}

std::string EncryptionUtility::Base64Encode(std::span<const uint8_t> bytes) {
  // Four characters for every started group of three bytes: 16 bytes give 4 * (18 / 3) = 24.
  // EVP_EncodeBlock also writes a NUL, which lands on the string's own terminator and is not
  // counted in `n`.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<EncryptionUtility::Bytes> EncryptionUtility::Base64Decode(std::string_view text) {
  // The library's decoder tolerates whitespace and reports padding as zero bytes; stored values are
  // checked strictly first so a damaged entry is noticed rather than half-read.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  // Only the counted padding is exempt from the alphabet check, so an "=" anywhere else, as in
  // "ab=c", is refused.
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return std::nullopt;
  }
  // The decoder counts padding as bytes: 24 characters ending in "==" yield 18, and taking off 2
  // leaves the real 16.
  Bytes out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < padding) return std::nullopt;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

// Returns a view into the same characters. NULs that belonged to the original text's end cannot be
// told from padding and go too.
std::string_view EncryptionUtility::StripTrailingNuls(std::string_view text) {
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return text;
}

}  // namespace game
