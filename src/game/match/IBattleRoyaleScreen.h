#pragma once
// What the battle-royale extension asks of the match's battle-royale status screen: to show the local
// player's final rank. The screen implements this; the extension finds it among the current scene's
// components and shows nothing when the scene has none.
#include <cstdint>

namespace game {

class IBattleRoyaleScreen {
 public:
  virtual ~IBattleRoyaleScreen() = default;
  virtual void ShowRankResult(int32_t rank) = 0;
};

}  // namespace game
