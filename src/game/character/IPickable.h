#pragma once
// What a character asks of a world object it may pick up on request (a weapon or ammunition pickup):
// give yourself to this character on the master client; true when the character took it. The pickup
// list of the match screen also reads the weapon it stands for and the rounds it gives.
#include <cstdint>

namespace game {

class CharacterEntity;
class WeaponData;

class IPickable {
 public:
  virtual ~IPickable() = default;
  virtual bool Pickup(CharacterEntity& character) = 0;
  // The weapon given (or whose ammunition is given); nullptr when none.
  virtual WeaponData* PickupWeaponData() const { return nullptr; }
  virtual int32_t PickupAmmoAmount() const { return 0; }
};

}  // namespace game
