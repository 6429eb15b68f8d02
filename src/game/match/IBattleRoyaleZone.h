#pragma once
// What the battle-royale rule asks of the match's zone controller: whether it is still in its first
// state, waiting for players before the drop. The controller implements this; the rule finds it among
// the current scene's components.
namespace game {

class IBattleRoyaleZone {
 public:
  virtual ~IBattleRoyaleZone() = default;
  virtual bool IsWaitingForPlayers() const = 0;
};

}  // namespace game
