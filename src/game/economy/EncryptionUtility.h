#pragma once
// AES-CBC with zero padding, MD5 and the IV texts of the encrypted save. Keys and IVs are given as text
// (their UTF-8 bytes are used) or as bytes. Ciphertexts travel as standard Base64.
//
// Decryption does not remove the zero padding: a decrypted text can end with up to 15 NUL characters,
// which every reader strips (StripTrailingNuls) before parsing.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// An empty text, key or IV, a key that is not 16, 24 or 32 bytes, or an IV that is not 16 bytes.
// parameter() names the argument: "plainText", "cipherText", "Key" or "IV".
class EncryptionArgumentError : public std::invalid_argument {
 public:
  EncryptionArgumentError(std::string parameter, const std::string& why)
      : std::invalid_argument(parameter + ": " + why), parameter_(std::move(parameter)) {}
  const std::string& parameter() const { return parameter_; }

 private:
  std::string parameter_;
};

// A ciphertext that is not Base64 of whole AES blocks, or a failure inside the cipher library.
class EncryptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EncryptionUtility {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr size_t BLOCK_SIZE = 16;

  // The first 16 characters of a new random UUID's lowercase text ("8hex-4hex-2hex"); its ASCII bytes
  // are the IV.
  static std::string GenerateIV();

  // Encrypts the UTF-8 bytes of `text`, zero-padded to whole blocks, and answers Base64.
  static std::string AESEncrypt(std::string_view text, std::string_view key, std::string_view iv);
  static std::string AESEncrypt(std::string_view text, std::span<const uint8_t> key,
                                std::span<const uint8_t> iv);
  // Decrypts Base64 `text`; the zero padding stays on the result.
  static std::string AESDecrypt(std::string_view text, std::string_view key, std::string_view iv);
  static std::string AESDecrypt(std::string_view text, std::span<const uint8_t> key,
                                std::span<const uint8_t> iv);

  // MD5 as 32 lowercase hex digits.
  static std::string MD5Encrypt(std::string_view str);
  static std::string MD5Encrypt(std::span<const uint8_t> input);

  static bool IsValidKeyLength(size_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }
  static std::string Base64Encode(std::span<const uint8_t> bytes);
  // Strict standard Base64 with "=" padding; nothing for any other text.
  static std::optional<Bytes> Base64Decode(std::string_view text);
  static std::string_view StripTrailingNuls(std::string_view text);
};

}  // namespace game
