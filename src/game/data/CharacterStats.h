#pragma once
// Twelve stat bonuses carried by items, attribute offers and characters, added field by field. Travels
// between clients as custom type code 0 in a 55-byte big-endian payload.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {
class FieldVisitor;
}

namespace game {

struct CharacterStats {
  static constexpr uint8_t CUSTOM_TYPE_CODE = 0;
  static constexpr size_t NETWORK_SIZE = 55;
  static constexpr size_t NETWORK_FIELDS_SIZE = 48;

  int32_t addMaxHp = 0;
  int32_t addMaxArmor = 0;
  int32_t addMoveSpeed = 0;
  float addWeaponDamageRate = 0;
  float addReduceDamageRate = 0;
  float addArmorReduceDamage = 0;
  float addExpRate = 0;
  float addScoreRate = 0;
  float addHpRecoveryRate = 0;
  float addArmorRecoveryRate = 0;
  float addDamageRateLeechHp = 0;
  float addWeaponReduceRecoil = 0;

  // Integers wrap around at 32 bits; floats add in single precision.
  CharacterStats operator+(const CharacterStats& b) const;
  CharacterStats operator-(const CharacterStats& b) const;
  CharacterStats& operator+=(const CharacterStats& b) { return *this = *this + b; }
  bool operator==(const CharacterStats&) const = default;

  void VisitFields(engine::FieldVisitor& v);

  // The network form: 55 bytes, the twelve fields big-endian in order, then seven zero bytes.
  std::vector<uint8_t> Serialize() const;
  // Reads the twelve fields from the first 48 bytes; false (and all zeros) when fewer arrive.
  static bool Deserialize(std::span<const uint8_t> bytes, CharacterStats& out);
};

}  // namespace game
