/*
 * Keeps the ammunition arithmetic of one weapon slot. The limits come from the catalogue record
 * that GetWeaponData finds for weaponId, and the other methods do nothing or answer false when
 * there is no record. Rounds move from reserve to magazine in Reload and leave the magazine in
 * DecreaseAmmo.
 */
#include "game/character/EquippedWeapon.h"

#include <algorithm>

#include "game/data/GameInstance.h"
#include "game/data/WeaponData.h"

namespace game {

WeaponData* EquippedWeapon::GetWeaponData() const {
  // A null result is not kept as a hit: an unknown id is looked up again on each call, while id 0
  // never reaches the catalogue.
  if (!cachedData_ || cachedId_ != weaponId) {
    cachedData_ = weaponId == 0 ? nullptr : GameInstance::GetWeapon(weaponId);
    cachedId_ = weaponId;
  }
  return cachedData_;
}

bool EquippedWeapon::ChangeWeaponId(int32_t id, int32_t ammoAmount) {
  WeaponData* data = GameInstance::GetWeapon(id);
  if (!data) return false;
  const int32_t maxAmmo = data->maxAmmo;
  const int32_t maxReserve = data->maxReserveAmmo;
  int32_t reserve = 0;
  int32_t ammo = 0;
  if (id == weaponId) {
    reserve = currentReserveAmmo + ammoAmount;
    currentReserveAmmo = reserve;
    if (reserve == maxReserve) return false;
    ammo = currentAmmo;
  } else {
    currentAmmo = ammoAmount;
    currentReserveAmmo = 0;
    ammo = ammoAmount;
  }
  // The new id must be in place before AddReserveAmmo runs, because that method takes its maximum
  // from the record of weaponId.
  weaponId = id;
  cachedData_ = nullptr;
  // Rounds beyond the magazine go to the reserve: 50 rounds of a new weapon with maxAmmo 30 leave
  // 30 loaded and offer 20 to the reserve.
  if (ammo > maxAmmo) {
    AddReserveAmmo(ammo - maxAmmo);
    reserve = currentReserveAmmo;
    currentAmmo = maxAmmo;
  }
  if (reserve > maxReserve) currentReserveAmmo = maxReserve;
  return true;
}

void EquippedWeapon::SetMaxAmmo() {
  WeaponData* data = GetWeaponData();
  if (!data) return;
  currentAmmo = data->maxAmmo;
  currentReserveAmmo = data->maxReserveAmmo;
}

bool EquippedWeapon::AddReserveAmmo(int32_t amount) {
  WeaponData* data = GetWeaponData();
  if (!data || currentReserveAmmo == data->maxReserveAmmo) return false;
  currentReserveAmmo += amount;
  if (currentReserveAmmo > data->maxReserveAmmo) currentReserveAmmo = data->maxReserveAmmo;
  return true;
}

void EquippedWeapon::Reload() {
  WeaponData* data = GetWeaponData();
  if (!data) return;
  if (data->reloadOneAmmoAtATime) {
    currentAmmo += 1;
    currentReserveAmmo -= 1;
    return;
  }
  // The sum is 64-bit so that two large counts cannot overflow. With maxAmmo 30, 10 loaded and 50
  // in reserve pool to 60, giving 30 and 30.
  const int64_t pooled = static_cast<int64_t>(currentAmmo) + currentReserveAmmo;
  const int64_t magazine = std::min<int64_t>(data->maxAmmo, pooled);
  currentAmmo = static_cast<int32_t>(magazine);
  currentReserveAmmo = static_cast<int32_t>(std::min<int64_t>(pooled - magazine, data->maxReserveAmmo));
}

void EquippedWeapon::DecreaseAmmo(int32_t amount) {
  WeaponData* data = GetWeaponData();
  if (!data || data->unlimitAmmo) return;
  if (currentAmmo >= amount) currentAmmo -= amount;
}

bool EquippedWeapon::CanShoot() const {
  WeaponData* data = GetWeaponData();
  return data && (currentAmmo > 0 || data->unlimitAmmo);
}

bool EquippedWeapon::CanReload() const {
  WeaponData* data = GetWeaponData();
  return data && currentAmmo < data->maxAmmo && currentReserveAmmo > 0 && !data->unlimitAmmo;
}

}  // namespace game
