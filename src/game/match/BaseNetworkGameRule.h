#pragma once
// Game rules: how a match is played (limits, options, teams, respawning, bots, the end). A rule is a
// data asset: its authored record (GameRuleData) is what the catalogue indexes; the match behaviour
// added here is driven by the network game manager, which starts the rule on every member once the
// match scene has loaded (OnStartMaster on the master client, OnStartClient elsewhere), runs OnUpdate
// every frame on the master client and asks it about respawns.
//
// Every live value of a match (countdown, end flag, limits, team totals) is a room property written by
// the master client at once, so every member and every later master client sees the same values: a
// read gives the room's value, or the rule's own copy when the room has none or there is no room; a
// write works only on the master client (or outside any room) and only when the value changes. A
// client that becomes master client mid-match therefore continues from what the previous one wrote.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/network/NetworkTypes.h"
#include "game/data/GameRuleData.h"

namespace engine {
class World;
}

namespace game {

class BaseNetworkGameCharacter;
class BaseNetworkGameManager;
class BotEntity;

class BaseNetworkGameRule : public GameRuleData {
 public:
  static constexpr const char* MatchTimeCountdownKey = "rCD";
  static constexpr const char* IsMatchEndedKey = "rMN";
  static constexpr const char* BotCountKey = "rBC";
  static constexpr const char* MatchTimeKey = "rMT";
  static constexpr const char* MatchKillKey = "rMK";
  static constexpr const char* MatchScoreKey = "rMS";
  static constexpr const char* TeamScoreAKey = "tSA";
  static constexpr const char* TeamScoreBKey = "tSB";
  static constexpr const char* TeamKillAKey = "tKA";
  static constexpr const char* TeamKillBKey = "tKB";

  // The catalogue's rule of that asset name when it is one that plays matches, else nullptr.
  static BaseNetworkGameRule* Find(const std::string& name);

  // --- Room-backed values ---
  float MatchTimeCountdown() const;
  void SetMatchTimeCountdown(float value);
  bool IsMatchEnded() const;
  void SetIsMatchEnded(bool value);
  int32_t BotCount() const;
  void SetBotCount(int32_t value);
  int32_t MatchTime() const;
  void SetMatchTime(int32_t value);
  int32_t MatchKill() const;
  void SetMatchKill(int32_t value);
  int32_t MatchScore() const;
  void SetMatchScore(int32_t value);
  int32_t TeamScoreA() const;
  void SetTeamScoreA(int32_t value);
  int32_t TeamScoreB() const;
  void SetTeamScoreB(int32_t value);
  int32_t TeamKillA() const;
  void SetTeamKillA(int32_t value);
  int32_t TeamKillB() const;
  void SetTeamKillB(int32_t value);
  // The countdown while the match runs on a time limit; 0 otherwise.
  float RemainsMatchTime() const;

  // The manager of the match this rule plays, once started (nullptr before).
  BaseNetworkGameManager* networkManager() const { return networkManager_.Get(); }
  // Time gathered towards the next one-second step of the countdown (master client).
  double matchTimeReduceTimer() const { return matchTimeReduceTimer_; }

  // --- Bots ---
  // A new bot as a room object with a record's name and loadout; nullptr when it cannot be made.
  virtual BotEntity* NewBot() = 0;
  // At match start (master client): the bots the limits allow, each registered with the manager.
  virtual void AddBots();
  // Every bot of the match present in the scene, in creation order.
  virtual std::vector<BotEntity*> GetBots();
  // When a member enters or leaves: drop bots over capacity, then fill up to BotCount.
  virtual void AdjustBots();

  // --- Respawning (master client; extraParams holds whether an ad was watched) ---
  virtual bool CanCharacterRespawn(BaseNetworkGameCharacter& character,
                                   const engine::NetArray& extraParams) = 0;
  virtual bool RespawnCharacter(BaseNetworkGameCharacter& character, const engine::NetArray& extraParams) = 0;

  // --- Driven by the network game manager ---
  virtual void OnStartClient(BaseNetworkGameManager& manager);
  virtual void OnStartMaster(BaseNetworkGameManager& manager);
  // Leaving the room or disconnecting; the writes take effect where this client is still master.
  virtual void OnStopConnection(BaseNetworkGameManager& manager);
  virtual void OnMasterChange(BaseNetworkGameManager& manager);
  // Master client, every frame while the match runs: the countdown and the time limit.
  virtual void OnUpdate();
  virtual void OnScoreIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount);
  virtual void OnKillIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount);
  // Every frame for each registered character: the score and kill limits.
  virtual void OnUpdateCharacter(BaseNetworkGameCharacter& character);
  // Closes the room to joining and hides it from the room list.
  virtual void EndMatch();
  // The client-side objects of the rule (the in-match screen), on every member when the rule starts.
  virtual void InitialClientObjects() = 0;

 protected:
  friend class BaseNetworkGameManager;
  // The room's capacity, or the manager's maxConnections in offline play (0 without a manager).
  int32_t Capacity() const;
  int32_t MemberCount() const;
  // The manager this rule plays for from now on.
  void Remember(BaseNetworkGameManager& manager);
  // Writes the limits, clears the totals, winds the clock up and clears the end flag.
  void ResetMatchValues();
  // NewBot, put in a team in a team rule, registered with the manager; nullptr when none was made.
  BotEntity* CreateBot();
  // The World the rule plays in (the manager's), or nullptr before it started.
  engine::World* world() const;

 private:
  template <typename T>
  T ReadValue(const char* key, const T& own) const;
  template <typename T>
  void WriteValue(const char* key, T& own, const T& value);
  bool CanWrite() const;
  void AddTeamValue(BaseNetworkGameCharacter& character, int32_t amount, bool score);

  engine::Ref<BaseNetworkGameManager> networkManager_;
  double matchTimeReduceTimer_ = 0;
  // Own copies of the room values: what reads fall back to without a room value.
  float matchTimeCountdown_ = 0;
  bool isMatchEnded_ = false;
  int32_t botCountValue_ = 0;
  int32_t matchTimeValue_ = 0;
  int32_t matchKillValue_ = 0;
  int32_t matchScoreValue_ = 0;
  int32_t teamScoreA_ = 0;
  int32_t teamScoreB_ = 0;
  int32_t teamKillA_ = 0;
  int32_t teamKillB_ = 0;
};

}  // namespace game
