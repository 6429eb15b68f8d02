#pragma once
// What the battle-royale rule asks of a character's battle-royale extension (a component on the
// character's object): whether the character has spawned on the map yet, and to hand its owner the
// final rank (a remote call on the extension's view, addressed to that view's owner). The drop control
// of the match screen asks the local player's extension to jump.
#include <cstdint>

namespace game {

class IBattleRoyaleCharacter {
 public:
  virtual ~IBattleRoyaleCharacter() = default;
  virtual bool IsSpawned() const = 0;
  virtual void SendRankResult(int32_t rank) = 0;
  // Asks the master client to let this character leave the aircraft; nothing by default.
  virtual void CmdCharacterSpawn() {}
};

}  // namespace game
