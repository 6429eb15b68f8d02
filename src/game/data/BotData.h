#pragma once
// One computer-controlled player: its name and which head, character and weapons it uses, as
// positions among all records of the catalogue (a position out of range picks one at random).
#include <string>
#include <vector>

namespace engine {
class FieldVisitor;
}

namespace game {

class WeaponData;

struct BotData {
  std::string name;
  int headDataIndex = 0;
  int characterDataIndex = 0;
  std::vector<int> weaponDataIndexes;

  void VisitFields(engine::FieldVisitor& v);

  // Hash id of the bot's head (character); 0 when the catalogue holds none.
  int GetSelectHead() const;
  int GetSelectCharacter() const;
  // The weapon at that position among all weapons, or a random one when out of range; nullptr when
  // the catalogue holds no weapon.
  WeaponData* GetSelectWeapon(int index) const;
  // Hash ids of the bot's weapons, at most one per equip position (a later weapon for a position
  // replaces the earlier and keeps its place).
  std::vector<int> GetSelectWeapons() const;
};

}  // namespace game
