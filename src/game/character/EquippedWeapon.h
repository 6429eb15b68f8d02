#pragma once
// One weapon slot of a character: the weapon it returns to at every (re)spawn, the weapon it holds now
// and its ammunition. A plain value: work on a slot copies it out, changes the copy and writes it back.
#include <cstdint>

namespace game {

class WeaponData;

struct EquippedWeapon {
  int32_t defaultId = 0;  // hash id of the loadout weapon; 0 = none
  int32_t weaponId = 0;   // hash id of the weapon held now; 0 = empty
  int32_t currentAmmo = 0;
  int32_t currentReserveAmmo = 0;

  // The catalogue record of weaponId (looked up once per weapon), or nullptr.
  WeaponData* GetWeaponData() const;
  // Puts weapon `id` in the slot with `ammoAmount` rounds; false (slot unchanged by the caller, who
  // writes back only on true) for an unknown weapon, or for the same weapon whose reserve the rounds
  // would bring exactly to its maximum.
  bool ChangeWeaponId(int32_t id, int32_t ammoAmount);
  // Full magazine and reserve.
  void SetMaxAmmo();
  // False without a record or with a full reserve; otherwise adds, capped at the maximum.
  bool AddReserveAmmo(int32_t amount);
  // Rounds from the reserve into the magazine: one round for a one-round weapon, otherwise magazine and
  // reserve pooled (the magazine filled as far as they go, the reserve never above its maximum).
  void Reload();
  // Nothing without a record, for an unlimited weapon, or when the magazine holds fewer rounds.
  void DecreaseAmmo(int32_t amount);
  bool CanShoot() const;
  bool CanReload() const;
  bool IsEmpty() const {
    return defaultId == 0 && weaponId == 0 && currentAmmo == 0 && currentReserveAmmo == 0;
  }

 private:
  mutable WeaponData* cachedData_ = nullptr;
  mutable int32_t cachedId_ = 0;
};

}  // namespace game
