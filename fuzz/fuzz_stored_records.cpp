// Stored records read back from the preferences store: the saved loadout maps, the owned-items set,
// the timed-bonus table, the last-session date and encrypted balances. Whatever a damaged or edited
// store holds, reading it must not crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/data/PlayerSave.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/EncryptionUtility.h"
#include "game/economy/TimeSystem.h"
#include "game/economy/WallClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)game::PlayerSave::ParseMap(text);
  bool ok = false;
  (void)game::BaseMonetizationSave::PurchasedItems::FromJson(text, &ok);
  game::TimeData bonuses;
  (void)game::TimeData::FromJson(text, bonuses);
  (void)game::WallClock::ParseLocal(text);
  try {
    (void)game::EncryptionUtility::AESDecrypt(text, "0123456789abcdef0123456789abcdef", "0123456789abcdef");
  } catch (const game::EncryptionArgumentError&) {
    // The documented refusals (empty text, not Base64, not whole blocks); the save catches them.
  } catch (const game::EncryptionError&) {
  }
  return 0;
}
