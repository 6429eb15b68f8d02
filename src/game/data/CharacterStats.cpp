/*
 * Adds and subtracts stat bonuses field by field and converts them to and from a fixed-size byte
 * payload. Both operators go through one helper that takes the operation as a parameter, so a new
 * field is combined in a single place. Serialize and Deserialize each spell out the field order,
 * and the two lists must stay identical or values land in the wrong fields.
 */
#include "game/data/CharacterStats.h"

#include <bit>
#include <cstring>

#include "engine/core/Fields.h"

namespace game {

namespace {
// Keeps the low 32 bits of the 64-bit result; going through unsigned types avoids signed overflow.
// For example, 2147483647 + 1 comes out as -2147483648.
int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
// The caller must ensure that four bytes exist from `at`. Each byte is widened before shifting,
// because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t GetU32(std::span<const uint8_t> b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         uint32_t{b[at + 3]};
}

// `op` must accept both int64_t and float operands: the integer fields are widened first so that
// the sum itself cannot overflow, then wrapped back.
template <typename Op>
CharacterStats Combine(const CharacterStats& a, const CharacterStats& b, Op op) {
  CharacterStats r;
  r.addMaxHp = Wrap(op(int64_t{a.addMaxHp}, int64_t{b.addMaxHp}));
  r.addMaxArmor = Wrap(op(int64_t{a.addMaxArmor}, int64_t{b.addMaxArmor}));
  r.addMoveSpeed = Wrap(op(int64_t{a.addMoveSpeed}, int64_t{b.addMoveSpeed}));
  r.addWeaponDamageRate = op(a.addWeaponDamageRate, b.addWeaponDamageRate);
  r.addReduceDamageRate = op(a.addReduceDamageRate, b.addReduceDamageRate);
  r.addArmorReduceDamage = op(a.addArmorReduceDamage, b.addArmorReduceDamage);
  r.addExpRate = op(a.addExpRate, b.addExpRate);
  r.addScoreRate = op(a.addScoreRate, b.addScoreRate);
  r.addHpRecoveryRate = op(a.addHpRecoveryRate, b.addHpRecoveryRate);
  r.addArmorRecoveryRate = op(a.addArmorRecoveryRate, b.addArmorRecoveryRate);
  r.addDamageRateLeechHp = op(a.addDamageRateLeechHp, b.addDamageRateLeechHp);
  r.addWeaponReduceRecoil = op(a.addWeaponReduceRecoil, b.addWeaponReduceRecoil);
  return r;
}
}  // namespace

CharacterStats CharacterStats::operator+(const CharacterStats& b) const {
  return Combine(*this, b, [](auto x, auto y) { return x + y; });
}
CharacterStats CharacterStats::operator-(const CharacterStats& b) const {
  return Combine(*this, b, [](auto x, auto y) { return x - y; });
}

void CharacterStats::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, addMaxHp);
  ARENA_FIELD(v, addMaxArmor);
  ARENA_FIELD(v, addMoveSpeed);
  ARENA_FIELD(v, addWeaponDamageRate);
  ARENA_FIELD(v, addReduceDamageRate);
  ARENA_FIELD(v, addArmorReduceDamage);
  ARENA_FIELD(v, addExpRate);
  ARENA_FIELD(v, addScoreRate);
  ARENA_FIELD(v, addHpRecoveryRate);
  ARENA_FIELD(v, addArmorRecoveryRate);
  ARENA_FIELD(v, addDamageRateLeechHp);
  ARENA_FIELD(v, addWeaponReduceRecoil);
}

std::vector<uint8_t> CharacterStats::Serialize() const {
  std::vector<uint8_t> out;
  out.reserve(NETWORK_SIZE);
  for (int32_t i : {addMaxHp, addMaxArmor, addMoveSpeed}) PutU32(out, static_cast<uint32_t>(i));
  // bit_cast sends the exact bit pattern of each float, so no rounding happens on the way.
  for (float f : {addWeaponDamageRate, addReduceDamageRate, addArmorReduceDamage, addExpRate, addScoreRate,
                  addHpRecoveryRate, addArmorRecoveryRate, addDamageRateLeechHp, addWeaponReduceRecoil})
    PutU32(out, std::bit_cast<uint32_t>(f));
  // Twelve fields of four bytes fill 48 bytes; this pads the remaining 7 to reach 55.
  out.resize(NETWORK_SIZE, 0);
  return out;
}

bool CharacterStats::Deserialize(std::span<const uint8_t> bytes, CharacterStats& out) {
  // Reset before the length check, so a refused payload leaves no old values in `out`.
  out = CharacterStats{};
  // Only the fields are required, not the padding: 48 bytes are accepted, 47 are refused, and
  // whatever follows byte 48 is ignored.
  if (bytes.size() < NETWORK_FIELDS_SIZE) return false;
  int32_t* ints[] = {&out.addMaxHp, &out.addMaxArmor, &out.addMoveSpeed};
  float* floats[] = {&out.addWeaponDamageRate,  &out.addReduceDamageRate,  &out.addArmorReduceDamage,
                     &out.addExpRate,           &out.addScoreRate,         &out.addHpRecoveryRate,
                     &out.addArmorRecoveryRate, &out.addDamageRateLeechHp, &out.addWeaponReduceRecoil};
  size_t at = 0;
  for (auto* i : ints) {
    *i = static_cast<int32_t>(GetU32(bytes, at));
    at += 4;
  }
  for (auto* f : floats) {
    *f = std::bit_cast<float>(GetU32(bytes, at));
    at += 4;
  }
  return true;
}

}  // namespace game
