#pragma once
// What the match asks of the in-match screen: to show itself when the rule starts, and to show each
// score table and kill notice the network game manager receives. The screen implements this; the match
// finds it among the current scene's components (it may be hidden) and changes nothing when the scene
// has none (menus, loading).
#include <string>
#include <vector>

#include "game/match/NetworkGameScore.h"

namespace game {

class IGameplayScreen {
 public:
  virtual ~IGameplayScreen() = default;
  virtual void Show() = 0;
  // The rows of one score table, in ranking order.
  virtual void UpdateRankings(const std::vector<NetworkGameScore>& scores) = 0;
  // weaponId is the killer's weapon record id, empty without weapon.
  virtual void KillNotify(const std::string& killerName, const std::string& victimName,
                          const std::string& weaponId) = 0;
};

}  // namespace game
