#pragma once
// BaseNetworkGameManager: the room manager with what a match needs beyond the room. It announces the
// chosen game rule in lobby-visible room properties ("G" and its four limits), lists only this game's
// rooms, starts the rule on every member once the match scene has loaded (or when "G" arrives later),
// keeps the registry of match characters, and on the master client runs the rule every frame, sends
// the match clock to the others and the score table to everyone once per second, sends the final
// table and status once when the rule ends the match, relays kill notices and assigns players to
// teams. A client that becomes master client mid-match rebuilds the registry from the scene and the
// rule continues from the room's values. In offline play nothing is sent: the same values are applied
// here at once.
//
// The score table, the match status and the kill feed are heard only from the master client, and a
// team change only for the member that asks for itself.
//
// Frame work (Update): the room manager's, then ServerUpdate on the master client or ClientUpdate on
// another member in a room. The subclass shows score tables and kill notices (UpdateScores,
// KillNotify) and spawns the local player (RpcAddPlayer).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "game/match/NetworkGameScore.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/network/INetworkGameManager.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

class BaseNetworkGameRule;

class BaseNetworkGameManager : public SimpleNetworkManager, public INetworkGameManager {
 public:
  static constexpr const char* CUSTOM_ROOM_GAME_RULE = "G";
  static constexpr const char* CUSTOM_ROOM_GAME_RULE_BOT_COUNT = "Gbc";
  static constexpr const char* CUSTOM_ROOM_GAME_RULE_MATCH_TIME = "Gmt";
  static constexpr const char* CUSTOM_ROOM_GAME_RULE_MATCH_KILL = "Gmk";
  static constexpr const char* CUSTOM_ROOM_GAME_RULE_MATCH_SCORE = "Gms";
  // Seconds LeaveRoomForMenu waits for the room's answer before it ends the connection without it
  // (a link that gives no answer in that time is gone, and the player is looking at a black screen).
  static constexpr double LEAVE_ANSWER_WAIT = 2.0;

  // The running World's room manager when it is a network game manager, else nullptr.
  static BaseNetworkGameManager* Singleton();

  void Update() override;

  // --- Rule and room ---
  // The rule of the current room or match, or nullptr.
  BaseNetworkGameRule* gameRule() const { return gameRule_; }
  // Sets the rule; the master client in a room also writes the rule keys at once and re-teams everyone.
  void SetGameRule(BaseNetworkGameRule* rule);
  // Starts the catalogue's rule of that name once the match scene has loaded here (once per match).
  void InitGameRule(const std::string& gameRuleName);
  // Master client: the team for a member by the rule (the smaller team, ties to A; none without teams).
  void SetPlayerTeam(const engine::NetworkPlayer& player);
  // The waiting room's change-team button: asks the master client to move the local member.
  void ChangePlayerTeam();
  void RpcChangePlayerTeam(std::string id);
  std::vector<std::string> GetCustomRoomPropertiesForLobby() const override;
  bool CanAddRoom(const engine::NetworkRoomInfo& room, NetworkDiscoveryData& data) override;
  // The room's capacity; maxConnections offline or when the room names none.
  int32_t RoomCapacity() const;
  // Whether the room holds a value for `key` (on the master client also one it has only queued).
  bool HasRoomValue(const std::string& key) const;

  // --- Match state ---
  const std::vector<engine::Ref<BaseNetworkGameCharacter>>& Characters() const { return characters_; }
  // Remaining match time as last computed (master client) or received (others).
  float RemainsMatchTime() const { return remainsMatchTime_; }
  bool IsMatchEnded() const override { return isMatchEnded_; }
  // Unscaled time when this client learnt that the match ended.
  double MatchEndedAt() const { return matchEndedAt_; }
  bool MasterStarted() const { return masterStarted_; }
  bool ClientStarted() const { return clientStarted_; }
  double updateScoreTime() const { return updateScoreTime_; }
  double updateMatchTime() const { return updateMatchTime_; }
  int CountAliveCharacters() const;
  int CountDeadCharacters() const;

  // --- INetworkGameManager ---
  GameRuleData* GetGameRule() const override;
  void RegisterCharacter(BaseNetworkGameCharacter& character) override;
  void OnScoreIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount) override;
  void OnKillIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount) override;
  void OnUpdateCharacter(BaseNetworkGameCharacter& character) override;
  bool CanCharacterRespawn(BaseNetworkGameCharacter& character, const engine::NetArray& extraParams) override;
  bool RespawnCharacter(BaseNetworkGameCharacter& character, const engine::NetArray& extraParams) override;
  bool NewPlayer(BaseNetworkGameCharacter& character, int32_t selectHead, int32_t selectCharacter,
                 const std::vector<int32_t>& selectWeapons,
                 const std::vector<int32_t>& selectCustomEquipments, const std::string& extra) override;
  void SendKillNotify(const std::string& killerName, const std::string& victimName,
                      const std::string& weaponId) override;

  // --- Scores and kill feed ---
  // Drops destroyed characters, sorts the rest by ranking order and sets the local rank.
  std::vector<NetworkGameScore> GetSortedScores();
  // Master client: the sorted table to everyone (applied here directly in offline play).
  void UpdateMatchScores();
  // The flat wire form of a table: 7 values per row, row after row.
  static engine::NetArray ScoresToObjects(const std::vector<NetworkGameScore>& scores);
  // The rows of a wire table; false (rows empty) when it is not `length` well-formed rows.
  static bool ObjectsToScores(int32_t length, const engine::NetArray& objects,
                              std::vector<NetworkGameScore>& scores);

  void RpcUpdateScores(int32_t length, engine::NetArray objects);
  // The last score table heard from the master client in this match (the master client hears its own),
  // in ranking order; empty before the first.
  const std::vector<NetworkGameScore>& LastScores() const { return lastScores_; }
  void RpcKillNotify(std::string killerName, std::string victimName, std::string weaponId);
  void RpcMatchStatus(float remainsMatchTime, bool isMatchEnded);

  // --- Leaving ---
  // Leaves the room for the menu scene: the room hears the leave and answers it (so the others see it
  // at once), then the connection ends too (the menu plays offline) and the menu loads, as it does
  // after any leave. Without a room to leave the connection simply ends.
  void LeaveRoomForMenu(const std::string& menuScene);

  // --- Quitting ---
  // A goodbye the room answers, so the others see this client leave at once instead of waiting out a
  // silence (a goodbye sent as the process ends can be lost with it). BeginQuit leaves the room (and
  // from then on nothing of leaving or disconnecting loads a scene); keep the World stepping while
  // Quitting() holds, up to a bound of the caller's, then quit: once the room has let this client go,
  // Quitting ends the connection too and turns false. Offline, or not connected, nothing waits.
  void BeginQuit();
  bool Quitting();

  // --- Service events ---
  void OnCreatedRoom() override;
  void OnJoinedRoom() override;
  void OnLeftRoom() override;
  void OnDisconnected(engine::DisconnectCause cause) override;
  void OnPlayerEnteredRoom(const engine::NetworkPlayer& player) override;
  void OnPlayerLeftRoom(const engine::NetworkPlayer& player) override;
  // A member back after a drop gets the clock at once, like a newcomer; its team and slot are kept.
  void OnPlayerActive(const engine::NetworkPlayer& player) override;
  void OnRoomPropertiesUpdate(const engine::NetTable& changed) override;
  void OnMasterClientSwitched(const engine::NetworkPlayer& master) override;
  void OnOnlineSceneChanged() override;

 protected:
  virtual void ServerUpdate();
  virtual void ClientUpdate() {}
  // Shows a score table and a kill notice (the in-match screen's business).
  virtual void UpdateScores(const std::vector<NetworkGameScore>& scores) = 0;
  virtual void KillNotify(const std::string& killerName, const std::string& victimName,
                          const std::string& weaponId) = 0;
  engine::NetTable CreatedRoomProperties() override;
  // The rule keys of gameRule (empty and zeros without one).
  engine::NetTable GameRuleProperties() const;
  void ResetMatchState();
  // The rule's clock and end flag to the others, or applied here in offline play.
  void SendMatchStatus();
  bool IsListed(const BaseNetworkGameCharacter& character) const;

 private:
  BaseNetworkGameRule* gameRule_ = nullptr;
  double updateScoreTime_ = 0;
  double updateMatchTime_ = 0;
  std::vector<engine::Ref<BaseNetworkGameCharacter>> characters_;
  std::vector<NetworkGameScore> lastScores_;
  float remainsMatchTime_ = 0;
  bool isMatchEnded_ = false;
  double matchEndedAt_ = 0;
  bool masterStarted_ = false;
  bool quitGoodbye_ = false;         // BeginQuit left the room and waits for the room's answer
  bool disconnectWhenLeft_ = false;  // LeaveRoomForMenu: end the connection once the room answers
  double leaveAskedAt_ = 0;          // when, on the unscaled clock
  bool clientStarted_ = false;
};

}  // namespace game
