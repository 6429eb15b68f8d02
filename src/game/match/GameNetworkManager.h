#pragma once
// GameNetworkManager: the game's network game manager. At creation it lets CharacterStats travel in
// remote calls (custom type code 0); when the master client lets this member spawn it instantiates the
// local player's character (the catalogue's template, or the rule's own) with the saved loadout and asks
// the master client to initialise it; it hands score tables and kill notices to the in-match screen.
#include <string>
#include <vector>

#include "game/match/BaseNetworkGameManager.h"

namespace game {

class GameNetworkManager : public BaseNetworkGameManager {
 public:
  // The running World's room manager when it is a GameNetworkManager, else nullptr.
  static GameNetworkManager* Singleton();

  void Awake() override;
  void RpcAddPlayer() override;

 protected:
  void UpdateScores(const std::vector<NetworkGameScore>& scores) override;
  void KillNotify(const std::string& killerName, const std::string& victimName,
                  const std::string& weaponId) override;
};

}  // namespace game
