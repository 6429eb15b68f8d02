/*
 * Registers CharacterStats with the networking service under its custom type code, with a reader
 * that answers an empty optional when Deserialize rejects the bytes.
 */
#include "game/network/NetworkViewExt.h"

namespace game {

bool RegisterCharacterStatsType(engine::NetworkService& service) {
  return service.RegisterCustomType<CharacterStats>(
      static_cast<int8_t>(CharacterStats::CUSTOM_TYPE_CODE),
      [](const CharacterStats& s) { return s.Serialize(); },
      [](std::span<const uint8_t> bytes) -> std::optional<CharacterStats> {
        CharacterStats s;
        if (!CharacterStats::Deserialize(bytes, s)) return std::nullopt;
        return s;
      });
}

}  // namespace game
