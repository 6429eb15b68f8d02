#include "game/character/EquippedWeapon.h"

#include "game/data/GameInstance.h"
#include "game/data/WeaponData.h"

namespace game {

WeaponData* EquippedWeapon::GetWeaponData() const {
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
  weaponId = id;
  cachedData_ = nullptr;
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

}  // namespace game
