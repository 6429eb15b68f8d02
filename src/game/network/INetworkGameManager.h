#pragma once
// What a match character asks of the network game manager: the running rule, whether the match has
// ended, registration, the score and kill notices, respawn decisions and the kill feed. The manager is
// the room manager's single instance when it also implements this; FindNetworkGameManager answers it
// (none in menus, tests without a match, or before the match layer is set up), and every caller treats
// none as "no rule": respawns allowed, nothing ends, nobody is told.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/NetworkTypes.h"

namespace engine {
class World;
}

namespace game {

class BaseNetworkGameCharacter;
class GameRuleData;

class INetworkGameManager {
 public:
  virtual ~INetworkGameManager() = default;

  // The rule of the current match, or nullptr.
  virtual GameRuleData* GetGameRule() const = 0;
  virtual bool IsMatchEnded() const = 0;

  // Lists the character for this match (ignores one already listed) and sets its NetworkManager.
  virtual void RegisterCharacter(BaseNetworkGameCharacter& character) = 0;
  // Raised on the master client before a score or kill counter grows; passed on to the rule.
  virtual void OnScoreIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount) = 0;
  virtual void OnKillIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount) = 0;
  // Every frame, for the rule's limit checks.
  virtual void OnUpdateCharacter(BaseNetworkGameCharacter& character) = 0;
  // The rule's answers; extraParams is handed through unchanged (here: whether an ad was watched).
  virtual bool CanCharacterRespawn(BaseNetworkGameCharacter& character,
                                   const engine::NetArray& extraParams) = 0;
  virtual bool RespawnCharacter(BaseNetworkGameCharacter& character, const engine::NetArray& extraParams) = 0;
  // The rule's first loadout for a joining player, when the rule hands out loadouts (it then sets the
  // selections itself, possibly replacing the weapons); false leaves the selections to the caller.
  virtual bool NewPlayer(BaseNetworkGameCharacter& character, int32_t selectHead, int32_t selectCharacter,
                         const std::vector<int32_t>& selectWeapons,
                         const std::vector<int32_t>& selectCustomEquipments, const std::string& extra) = 0;
  // On the master client: tells every member who killed whom with which weapon (empty: none).
  virtual void SendKillNotify(const std::string& killerName, const std::string& victimName,
                              const std::string& weaponId) = 0;
};

// The World's network game manager, or nullptr.
INetworkGameManager* FindNetworkGameManager(engine::World& world);

}  // namespace game
