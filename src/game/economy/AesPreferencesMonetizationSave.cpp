/*
 * Keeps balances and the owned set in preferences as pairs of ciphertext and IV, with salt as the
 * key. Reads fetch both halves, decrypt, cut trailing NULs and parse; writes encrypt under a new
 * IV, set both halves and save once. HasUsableKey guards the encryption and decryption calls, and
 * a decryption that throws is logged and read as 0 or as no items.
 */
#include "game/economy/AesPreferencesMonetizationSave.h"

#include <charconv>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/Preferences.h"
#include "game/economy/EncryptionUtility.h"
#include "game/economy/InGameCurrency.h"

namespace game {

ARENA_REGISTER_COMPONENT(AesPreferencesMonetizationSave);

namespace {

// The whole text must be a decimal integer (optional leading minus), as written by SetCurrency.
bool ParseDecimal(std::string_view text, int& out) {
  // from_chars takes a leading minus but no plus, so a plus is dropped first: "+12" reads 12.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

void AesPreferencesMonetizationSave::VisitFields(engine::FieldVisitor& v) {
  BaseMonetizationSave::VisitFields(v);
  ARENA_FIELD(v, salt);
}

void AesPreferencesMonetizationSave::Awake() {
  // Called for its log message alone, so that a bad salt shows up at start and not at the first
  // purchase.
  HasUsableKey();
}

bool AesPreferencesMonetizationSave::HasUsableKey() {
  if (EncryptionUtility::IsValidKeyLength(salt.size())) return true;
  // reported_ is needed because reportedSalt_ starts out empty: without it an empty salt would
  // look already reported. A salt changed to another bad value is logged again.
  if (!reported_ || reportedSalt_ != salt) {
    reported_ = true;
    reportedSalt_ = salt;
    // The length only: the key text itself never goes to the log.
    engine::Log::Error(
        "[AesPreferencesMonetizationSave] salt must be 16, 24 or 32 bytes of UTF-8 text but is {} bytes; "
        "balances and owned items cannot be stored until it is configured",
        salt.size());
  }
  return false;
}

int AesPreferencesMonetizationSave::GetCurrency(const std::string& name) {
  const InGameCurrencySetting* setting = FindCurrency(name);
  if (!setting) return 0;
  const std::string cipher = prefs().GetString(CURRENCY_KEY_PREFIX + name, "");
  const std::string iv = prefs().GetString(CURRENCY_IV_KEY_PREFIX + name, "");
  // Either half missing counts as never stored. This comes before the key check, so an unstored
  // currency reads its start amount even with a bad salt.
  if (cipher.empty() || iv.empty()) return setting->startAmount;
  if (!HasUsableKey()) return 0;
  std::string plain;
  try {
    plain = EncryptionUtility::AESDecrypt(cipher, salt, iv);
  } catch (const std::exception& e) {
    engine::Log::Warning("[AesPreferencesMonetizationSave] Cannot decrypt the balance of {}: {}", name,
                         e.what());
    // 0 and not the start amount, so an unreadable balance does not turn into a fresh grant.
    return 0;
  }
  int amount = 0;
  // A balance written with another key decrypts to noise, which reads as 0.
  if (!ParseDecimal(EncryptionUtility::StripTrailingNuls(plain), amount)) return 0;
  return amount;
}

void AesPreferencesMonetizationSave::SetCurrency(const std::string& name, int amount) {
  if (!FindCurrency(name)) return;
  if (!HasUsableKey()) {
    engine::Log::Error("[AesPreferencesMonetizationSave] Not saving the balance of {}: no usable salt", name);
    return;
  }
  const std::string iv = EncryptionUtility::GenerateIV();
  const std::string cipher = EncryptionUtility::AESEncrypt(std::to_string(amount), salt, iv);
  // The IV must be the one this ciphertext was made with, or the balance cannot be read back. Both
  // are set before the single Save so that they are flushed together.
  prefs().SetString(CURRENCY_KEY_PREFIX + name, cipher);
  prefs().SetString(CURRENCY_IV_KEY_PREFIX + name, iv);
  prefs().Save();
}

bool AesPreferencesMonetizationSave::AddCurrency(const std::string& name, int amount) {
  // SetCurrency refuses a write without telling its caller, so the base method would answer true
  // with nothing stored. An unregistered id skips this check and gets its false from the base.
  if (FindCurrency(name) && !HasUsableKey()) {
    engine::Log::Error("[AesPreferencesMonetizationSave] Not changing the balance of {}: no usable salt",
                       name);
    return false;
  }
  return BaseMonetizationSave::AddCurrency(name, amount);
}

BaseMonetizationSave::PurchasedItems AesPreferencesMonetizationSave::GetPurchasedItems() {
  const std::string cipher = prefs().GetString(PURCHASED_ITEMS_KEY, "");
  const std::string iv = prefs().GetString(PURCHASED_ITEMS_IV_KEY, "");
  // Stands for the empty set when nothing is stored, the key is unusable or decryption throws; it
  // parses cleanly, so none of these also logs the JSON error below. Text that decrypts to noise
  // does.
  std::string json = "{}";
  if (!cipher.empty() && !iv.empty() && HasUsableKey()) {
    try {
      // Copied into json at once, because the decrypted text is a temporary that ends with this
      // statement.
      json =
          std::string(EncryptionUtility::StripTrailingNuls(EncryptionUtility::AESDecrypt(cipher, salt, iv)));
    } catch (const std::exception& e) {
      engine::Log::Warning("[AesPreferencesMonetizationSave] Cannot decrypt the owned items: {}", e.what());
    }
  }
  // Shop screens ask who owns what every frame: at info level this line would flood the log.
  engine::Log::Debug("[AesPreferencesMonetizationSave] Loading Items From Json: {}", json);
  bool ok = true;
  PurchasedItems items = PurchasedItems::FromJson(json, &ok);
  if (!ok)
    engine::Log::Error("[AesPreferencesMonetizationSave] Stored items are not readable JSON; reading none");
  return items;
}

void AesPreferencesMonetizationSave::SetPurchasedItems(const PurchasedItems& purchasedItems) {
  // Checked ahead of any write, so a refusal leaves the previous ciphertext and IV in place as a
  // matching pair.
  if (!CanStore(purchasedItems, "[AesPreferencesMonetizationSave]")) return;
  const std::string json = purchasedItems.ToJson();
  engine::Log::Info("[AesPreferencesMonetizationSave] Saving Items To Json: {}", json);
  if (!HasUsableKey()) {
    engine::Log::Error("[AesPreferencesMonetizationSave] Not saving the owned items: no usable salt");
    return;
  }
  const std::string iv = EncryptionUtility::GenerateIV();
  prefs().SetString(PURCHASED_ITEMS_KEY, EncryptionUtility::AESEncrypt(json, salt, iv));
  prefs().SetString(PURCHASED_ITEMS_IV_KEY, iv);
  prefs().Save();
}

}  // namespace game
