#pragma once
// What a character asks of a world object it may pick up on request (a weapon or ammunition pickup):
// give yourself to this character on the master client; true when the character took it.
namespace game {

class CharacterEntity;

class IPickable {
 public:
  virtual ~IPickable() = default;
  virtual bool Pickup(CharacterEntity& character) = 0;
};

}  // namespace game
