/*
 * Exercises the plain and the AES-encrypted save against a preferences store, together with the
 * JSON set of owned items that both of them write. The EverySave suite runs the shared contract
 * once per kind: start amounts, overdraft and overflow refusal, one entry per owned product, and
 * rejection of ids that are not UTF-8. The later tests are specific to one class and look into the
 * store directly, decrypting or planting raw values, to pin the key names and the stored format.
 * Those formats must stay stable, because existing players' data is read back through them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "EconomyFixture.h"
#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "game/economy/EncryptionUtility.h"

using economy_test::EconomyWorld;
using economy_test::SaveKind;
using game::AesPreferencesMonetizationSave;
using game::BaseMonetizationSave;
using game::EncryptionUtility;

namespace {

// googletest builds a new fixture for each test and parameter, so no balance or item carries over.
// env must stay declared before save, because members are initialised in declaration order and
// save's initialiser calls into env.
class EverySave : public ::testing::TestWithParam<SaveKind> {
 protected:
  EconomyWorld env;
  BaseMonetizationSave* save = env.AddSave(GetParam());
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothVariants, EverySave, ::testing::Values(SaveKind::Plain, SaveKind::Aes),
                         [](const auto& info) {
                           // googletest uses this text in the test's name, so it has to be unique
                           // per kind and limited to letters, digits and underscores.
                           return std::string(economy_test::SaveKindName(info.param));
                         });

TEST_P(EverySave, FreshInstallReadsStartAmountsAndOwnsNothing) {
  EXPECT_EQ(save->GetCurrency("GOLD"), 100);
  EXPECT_EQ(save->GetCurrency("GEM"), 5);
  EXPECT_TRUE(save->GetPurchasedItems().itemNames.empty());
}

TEST_P(EverySave, BalancesPersistAcrossSaveInstances) {
  save->SetCurrency("GOLD", 1234);
  // SetCurrency stores a negative balance as given; the overdraft check applies only to
  // AddCurrency.
  save->SetCurrency("GEM", -7);
  // A second save of the same kind (say, after a restart) reads the same store.
  BaseMonetizationSave* again = env.AddSave(GetParam());
  EXPECT_EQ(again->GetCurrency("GOLD"), 1234);
  EXPECT_EQ(again->GetCurrency("GEM"), -7);
}

TEST_P(EverySave, UnregisteredCurrenciesReadZeroAndAreNeverWritten) {
  EXPECT_EQ(save->GetCurrency("SILVER"), 0);
  // SetCurrency returns nothing, so its refusal shows only in the balance staying 0 and in the
  // absent keys below.
  save->SetCurrency("SILVER", 50);
  EXPECT_FALSE(save->AddCurrency("SILVER", 10));
  EXPECT_EQ(save->GetCurrency("SILVER"), 0);
  EXPECT_FALSE(env.prefs().HasKey("SaveCurrency_SILVER"));
  EXPECT_FALSE(env.prefs().HasKey("AesSaveCurrency_SILVER"));
}

TEST_P(EverySave, OverdraftIsRefusedWhole) {
  struct Case {
    int balance, spend;
    bool ok;
    int after;
  } cases[] = {{40, 40, true, 0}, {39, 40, false, 39}, {0, 1, false, 0}, {10, 0, true, 10}, {0, -0, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.balance) + " - " + std::to_string(c.spend));
    save->SetCurrency("GOLD", c.balance);
    EXPECT_EQ(save->AddCurrency("GOLD", -c.spend), c.ok);
    EXPECT_EQ(save->GetCurrency("GOLD"), c.after);
  }
}

TEST_P(EverySave, AddCurrencyStartsFromTheStartAmountAndRefusesToWrap) {
  // Nothing is stored yet, so the sum starts from the registered amount: 100 + 25 = 125.
  EXPECT_TRUE(save->AddCurrency("GOLD", 25));
  EXPECT_EQ(save->GetCurrency("GOLD"), 125);
  save->SetCurrency("GEM", std::numeric_limits<int>::max() - 1);
  EXPECT_TRUE(save->AddCurrency("GEM", 1));
  // The balance is already the largest int, so one more would overflow; the call fails and the
  // balance stays at the maximum.
  EXPECT_FALSE(save->AddCurrency("GEM", 1));
  EXPECT_EQ(save->GetCurrency("GEM"), std::numeric_limits<int>::max());
}

TEST_P(EverySave, OwnedSetKeepsOneEntryPerProductInOrder) {
  save->AddPurchasedItem("Sword");
  save->AddPurchasedItem("Shield");
  // The save ignores the second Sword, which keeps its first position. The check is the save's
  // own, as PurchasedItems::Add accepts duplicates.
  save->AddPurchasedItem("Sword");
  EXPECT_EQ(save->GetPurchasedItems().itemNames, (std::vector<std::string>{"Sword", "Shield"}));
  save->RemovePurchasedItem("Sword");
  EXPECT_EQ(save->GetPurchasedItems().itemNames, (std::vector<std::string>{"Shield"}));
}

TEST_P(EverySave, RemovingAProductNotOwnedStillRewritesTheSet) {
  save->AddPurchasedItem("Shield");
  const char* prefix =
      GetParam() == SaveKind::Plain ? "[PreferencesMonetizationSave]" : "[AesPreferencesMonetizationSave]";
  // The capture starts after Shield was added, so the "Saving Items" line found below can only
  // come from the removal.
  engine::LogCapture log;
  save->RemovePurchasedItem("Helmet");
  EXPECT_TRUE(log.Contains(std::string(prefix) + " Saving Items To Json: {\"itemNames\":[\"Shield\"]}"));
  EXPECT_EQ(save->GetPurchasedItems().itemNames, (std::vector<std::string>{"Shield"}));
}

TEST_P(EverySave, SetPurchasedItemsReplacesTheSet) {
  save->AddPurchasedItem("Sword");
  BaseMonetizationSave::PurchasedItems items;
  items.Add("Bow");
  items.Add("Arrow");
  save->SetPurchasedItems(items);
  EXPECT_EQ(save->GetPurchasedItems().itemNames, (std::vector<std::string>{"Bow", "Arrow"}));
  save->SetPurchasedItems({});
  EXPECT_TRUE(save->GetPurchasedItems().itemNames.empty());
}

TEST_P(EverySave, AnIdThatIsNotUtf8IsAnErrorAndTheStoredSetIsKept) {
  save->AddPurchasedItem("Sword");
  save->AddPurchasedItem("Shield");
  auto& prefs = env.world.Service<engine::Preferences>();
  // The stored set as written (for the encrypted variant, its ciphertext and IV).
  auto stored = [&] {
    return GetParam() == SaveKind::Plain ? prefs.GetString("SavePurchasedItems", "")
                                         : prefs.GetString("AesSavePurchasedItems", "") + "|" +
                                               prefs.GetString("AesSavePurchasedItemsIV", "");
  };
  // For the encrypted variant even rewriting the same items would change this text, since each
  // write makes a new IV. Equality further down therefore shows that no write took place, not
  // merely that the items match.
  const std::string storedBefore = stored();
  ASSERT_FALSE(storedBefore.empty());
  // Three ways to be invalid: FF occurs nowhere in UTF-8, C0 AF is an overlong form of "/", and E2
  // 82 is a three-byte sequence cut off before its last byte.
  for (const char* bad : {"Bow\xFF", "\xC0\xAF", "Axe\xE2\x82"}) {
    SCOPED_TRACE(bad);
    engine::LogCapture log;
    save->AddPurchasedItem(bad);  // must not throw out of the frame
    EXPECT_TRUE(log.Contains("Not saving the owned items: the item id"));
    EXPECT_TRUE(log.Contains("is not valid UTF-8; the stored set is kept"));
    EXPECT_EQ(log.Count("Saving Items To Json"), 0u);
    // The same id arriving inside a whole replacement set must be refused too, leaving Sword and
    // Shield in place.
    BaseMonetizationSave::PurchasedItems replacement;
    replacement.Add(bad);
    save->SetPurchasedItems(replacement);
    EXPECT_EQ(stored(), storedBefore);
    EXPECT_EQ(save->GetPurchasedItems().itemNames, (std::vector<std::string>{"Sword", "Shield"}));
  }
  // A valid id after the refusals is stored as usual.
  save->AddPurchasedItem("Bow \xC3\xA9");
  EXPECT_EQ(save->GetPurchasedItems().itemNames,
            (std::vector<std::string>{"Sword", "Shield", "Bow \xC3\xA9"}));
}

TEST(PurchasedItems, FindsTheFirstIdTheStoredFormCannotHold) {
  BaseMonetizationSave::PurchasedItems items;
  items.Add("Sword");
  // The literal is split before "e" because a hex escape takes every hex digit that follows;
  // joined, \xA9e would be read as one escape.
  items.Add(
      "\xC3\xA9p\xC3\xA9"
      "e");
  EXPECT_EQ(items.FirstUnstorableItemName(), std::nullopt);
  items.Add("Bad\xFF");
  // An overlong NUL is invalid as well, but it comes second, so the search still reports
  // "Bad\xFF".
  items.Add("\xC0\x80");
  EXPECT_EQ(items.FirstUnstorableItemName(), std::optional<std::string>("Bad\xFF"));
  // Writing never throws: the bad bytes become U+FFFD.
  EXPECT_NE(items.ToJson().find("Bad\xEF\xBF\xBD"), std::string::npos) << items.ToJson();
}

TEST(PurchasedItems, StoredFormIsCompactJson) {
  BaseMonetizationSave::PurchasedItems items;
  EXPECT_EQ(items.ToJson(), "{\"itemNames\":[]}");
  items.Add("B");
  items.Add("A \"quoted\"");
  // Items keep the order in which they were added, unsorted, and quotes inside an id are escaped.
  EXPECT_EQ(items.ToJson(), "{\"itemNames\":[\"B\",\"A \\\"quoted\\\"\"]}");
}

TEST(PurchasedItems, ReadingToleratesEmptyObjectsAndTrailingNuls) {
  using namespace std::string_literals;
  struct Case {
    std::string json;
    std::vector<std::string> names;
    bool ok;
  } cases[] = {
      {"{}", {}, true},
      {"{\"other\":1}", {}, true},
      {"{\"itemNames\":[\"A\",\"B\"]}\0\0\0"s, {"A", "B"}, true},
      {"{\"itemNames\":[\"A\",3,\"B\"]}", {"A", "B"}, true},
      {"{\"itemNames\":\"A\"}", {}, true},
      {"not json", {}, false},
      {"[\"A\"]", {}, false},
      {"", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Starts as the opposite of the expected value, so the check fails if FromJson leaves the flag
    // unset.
    bool ok = !c.ok;
    EXPECT_EQ(BaseMonetizationSave::PurchasedItems::FromJson(c.json, &ok).itemNames, c.names);
    EXPECT_EQ(ok, c.ok);
  }
}

TEST(PurchasedItems, AddDoesNotCheckAndRemoveTakesTheFirst) {
  BaseMonetizationSave::PurchasedItems items;
  items.Add("A");
  items.Add("A");
  EXPECT_EQ(items.itemNames.size(), 2u);
  // Two entries of A minus one removal leave one, so Contains still finds it.
  EXPECT_TRUE(items.Remove("A"));
  EXPECT_TRUE(items.Contains("A"));
  EXPECT_FALSE(items.Remove("B"));
  items.Clear();
  EXPECT_FALSE(items.Contains("A"));
}

TEST(PreferencesMonetizationSave, StoresIntegersAndReadableJson) {
  EconomyWorld env;
  auto* save = env.AddSave(SaveKind::Plain);
  save->SetCurrency("GOLD", 42);
  EXPECT_EQ(env.prefs().GetInt("SaveCurrency_GOLD", -1), 42);
  save->AddPurchasedItem("Sword");
  EXPECT_EQ(env.prefs().GetString("SavePurchasedItems"), "{\"itemNames\":[\"Sword\"]}");
  // Planted behind the save's back: the next read goes to the store again, and unreadable text
  // yields an empty set and a log line instead of a failure.
  env.prefs().SetString("SavePurchasedItems", "garbage");
  engine::LogCapture log;
  EXPECT_TRUE(save->GetPurchasedItems().itemNames.empty());
  EXPECT_TRUE(log.Contains("not readable JSON"));
}

TEST(AesPreferencesMonetizationSave, StoresCiphertextAndIvUnderItsOwnKeys) {
  EconomyWorld env;
  auto* save = env.AddSave(SaveKind::Aes);
  save->SetCurrency("GOLD", 1500);
  const std::string cipher = env.prefs().GetString("AesSaveCurrency_GOLD");
  const std::string iv = env.prefs().GetString("AesSaveCurrencyIV_GOLD");
  // The IV is kept as 16 characters of text, one AES block, and is passed to the decryption as it
  // stands.
  EXPECT_EQ(iv.size(), 16u);
  // "1500" is 4 bytes, so 12 zero bytes fill the 16-byte block. AESDecrypt returns them, and
  // readers have to strip them.
  EXPECT_EQ(EncryptionUtility::AESDecrypt(cipher, economy_test::TEST_SALT, iv),
            std::string("1500") + std::string(12, '\0'));
  EXPECT_FALSE(env.prefs().HasKey("SaveCurrency_GOLD"));

  save->AddPurchasedItem("Sword");
  const std::string items =
      EncryptionUtility::AESDecrypt(env.prefs().GetString("AesSavePurchasedItems"), economy_test::TEST_SALT,
                                    env.prefs().GetString("AesSavePurchasedItemsIV"));
  // The JSON is 23 bytes, padded with 9 NULs to two blocks (32 bytes).
  EXPECT_EQ(EncryptionUtility::StripTrailingNuls(items), "{\"itemNames\":[\"Sword\"]}");
  EXPECT_FALSE(env.prefs().HasKey("SavePurchasedItems"));
}

TEST(AesPreferencesMonetizationSave, EveryWriteHasANewIvAndCiphertext) {
  EconomyWorld env;
  auto* save = env.AddSave(SaveKind::Aes);
  save->SetCurrency("GOLD", 77);
  const std::string cipher1 = env.prefs().GetString("AesSaveCurrency_GOLD");
  const std::string iv1 = env.prefs().GetString("AesSaveCurrencyIV_GOLD");
  save->SetCurrency("GOLD", 77);
  const std::string cipher2 = env.prefs().GetString("AesSaveCurrency_GOLD");
  const std::string iv2 = env.prefs().GetString("AesSaveCurrencyIV_GOLD");
  EXPECT_NE(iv1, iv2);
  EXPECT_NE(cipher1, cipher2);
  // Each ciphertext is decrypted with the IV written alongside it; the two values are only
  // meaningful as a pair.
  for (auto [c, iv] : {std::pair{cipher1, iv1}, std::pair{cipher2, iv2}})
    EXPECT_EQ(
        EncryptionUtility::StripTrailingNuls(EncryptionUtility::AESDecrypt(c, economy_test::TEST_SALT, iv)),
        "77");
  EXPECT_EQ(save->GetCurrency("GOLD"), 77);
}

TEST(AesPreferencesMonetizationSave, SixteenDigitBalancesFillOneBlockExactly) {
  // "-1000000000" is 11 bytes: one padded block. Sixteen digits do not fit an int, so the exact-block
  // case of a balance shows through the owned set instead: {"itemNames":[]} is exactly 16 bytes.
  EconomyWorld env;
  auto* save = env.AddSave(SaveKind::Aes);
  save->SetCurrency("GOLD", -1000000000);
  EXPECT_EQ(EncryptionUtility::Base64Decode(env.prefs().GetString("AesSaveCurrency_GOLD"))->size(), 16u);
  EXPECT_EQ(save->GetCurrency("GOLD"), -1000000000);
  save->SetPurchasedItems({});
  const std::string stored = env.prefs().GetString("AesSavePurchasedItems");
  // Text that already fills a block gets no extra padding block, which is why the decrypted text
  // below needs no stripping.
  EXPECT_EQ(EncryptionUtility::Base64Decode(stored)->size(), 16u);
  EXPECT_EQ(EncryptionUtility::AESDecrypt(stored, economy_test::TEST_SALT,
                                          env.prefs().GetString("AesSavePurchasedItemsIV")),
            "{\"itemNames\":[]}");
  EXPECT_TRUE(save->GetPurchasedItems().itemNames.empty());
}

TEST(AesPreferencesMonetizationSave, ReadsTextPaddedWithNuls) {
  // Data written by any implementation of the format carries its zero padding inside the ciphertext.
  EconomyWorld env;
  auto* save = env.AddSave(SaveKind::Aes);
  const std::string iv = "1b4e28ba-2fa1-11";
  env.prefs().SetString("AesSaveCurrency_GEM",
                        EncryptionUtility::AESEncrypt("321", economy_test::TEST_SALT, iv));
  env.prefs().SetString("AesSaveCurrencyIV_GEM", iv);
  EXPECT_EQ(save->GetCurrency("GEM"), 321);
}

TEST(AesPreferencesMonetizationSave, MissingHalvesReadAsStartAmountAndNoiseAsZero) {
  EconomyWorld env;
  auto* save = env.AddSave(SaveKind::Aes);
  save->SetCurrency("GOLD", 500);
  // With the IV gone the balance counts as not stored, so the read falls back to the start amount,
  // although the ciphertext of 500 is still there.
  env.prefs().DeleteKey("AesSaveCurrencyIV_GOLD");
  EXPECT_EQ(save->GetCurrency("GOLD"), 100);

  // Written with another key: decrypts to noise, which reads as 0, not as the start amount.
  auto* other = env.AddSave(SaveKind::Aes, "another key text");
  // Both saves share one store and the same key names, so this replaces the ciphertext and the IV
  // that the first save reads next.
  other->SetCurrency("GOLD", 500);
  EXPECT_EQ(save->GetCurrency("GOLD"), 0);

  struct Case {
    std::string plain;
    int expected;
  } cases[] = {{"12x", 0}, {"99999999999", 0}, {"-5", -5}, {"+8", 8}};
  const std::string iv = "0000000000000000";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    env.prefs().SetString("AesSaveCurrency_GEM",
                          EncryptionUtility::AESEncrypt(c.plain, economy_test::TEST_SALT, iv));
    env.prefs().SetString("AesSaveCurrencyIV_GEM", iv);
    EXPECT_EQ(save->GetCurrency("GEM"), c.expected);
  }
  engine::LogCapture log;
  // The IV from the last loop pass is still stored, so this reaches the decryption failure, not
  // the missing-half case that would return the start amount.
  env.prefs().SetString("AesSaveCurrency_GEM", "%%% not base64 %%%");
  EXPECT_EQ(save->GetCurrency("GEM"), 0);
  EXPECT_TRUE(log.Contains("Cannot decrypt the balance of GEM"));
}

TEST(AesPreferencesMonetizationSave, LogsTheItemsItLoadsAndSaves) {
  EconomyWorld env;
  auto* save = env.AddSave(SaveKind::Aes);
  engine::LogCapture log;
  save->GetPurchasedItems();
  // With nothing stored the text read is "{}", which differs from the {"itemNames":[]} that saving
  // an empty set writes.
  EXPECT_TRUE(log.Contains("[AesPreferencesMonetizationSave] Loading Items From Json: {}"));
  save->AddPurchasedItem("Axe");
  EXPECT_TRUE(
      log.Contains("[AesPreferencesMonetizationSave] Saving Items To Json: {\"itemNames\":[\"Axe\"]}"));
  save->GetPurchasedItems();
  EXPECT_TRUE(
      log.Contains("[AesPreferencesMonetizationSave] Loading Items From Json: {\"itemNames\":[\"Axe\"]}"));
}

TEST(AesPreferencesMonetizationSave, AKeyOfTheWrongLengthIsReportedAndNothingIsWritten) {
  for (const std::string& salt :
       {std::string(), std::string("short"), std::string(17, 'k'), std::string(33, 'k')}) {
    SCOPED_TRACE(salt.size());
    EconomyWorld env;
    // Has to exist before AddSave, because the key is checked and reported while the save is being
    // added.
    engine::LogCapture log;
    auto* save = static_cast<AesPreferencesMonetizationSave*>(env.AddSave(SaveKind::Aes, salt));
    EXPECT_TRUE(log.Contains("salt must be 16, 24 or 32 bytes"));
    EXPECT_FALSE(save->HasUsableKey());
    // Without a usable key, reads answer as on a fresh install while writes are dropped, and
    // AddCurrency reports the failure by returning false.
    EXPECT_EQ(save->GetCurrency("GOLD"), 100);
    EXPECT_FALSE(save->AddCurrency("GOLD", 5));
    save->SetCurrency("GOLD", 5);
    save->AddPurchasedItem("Sword");
    EXPECT_FALSE(env.prefs().HasKey("AesSaveCurrency_GOLD"));
    EXPECT_FALSE(env.prefs().HasKey("AesSavePurchasedItems"));
    EXPECT_TRUE(save->GetPurchasedItems().itemNames.empty());
    // The start-up error is logged once, not on every operation.
    EXPECT_EQ(log.Count("salt must be 16, 24 or 32 bytes"), 1u);
  }
}

TEST(AesPreferencesMonetizationSave, AcceptsEveryAesKeyLength) {
  // The three lengths select AES-128, AES-192 and AES-256.
  for (const std::string& salt : {std::string(16, 'a'), std::string(24, 'b'), std::string(32, 'c')}) {
    EconomyWorld env;
    auto* save = env.AddSave(SaveKind::Aes, salt);
    EXPECT_TRUE(save->AddCurrency("GOLD", 1));
    EXPECT_EQ(save->GetCurrency("GOLD"), 101);
  }
}
