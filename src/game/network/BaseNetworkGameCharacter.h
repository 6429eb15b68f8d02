#pragma once
// BaseNetworkGameCharacter: what the scoreboard needs of every match character, player or bot, kept the
// same on every member: the owner's name, the team, score and the kill, assist and death counts. The
// master client is the only writer of the four counters; each change goes to the others at once, and a
// member who joins later, or comes back after a drop, receives them from the master client. Writes anywhere
// else are ignored without a message, and counter updates that do not come from the master client are
// dropped.
//
// It marks the local player's character (Local, LocalViewId, LocalRank: per World, never process-wide),
// orders characters for the ranking (CompareTo: higher display score first, then lower view id),
// forwards respawn questions to the network game manager, and shows the team-coloured objects.
//
// Start order: on the master client OnStartServer (which runs SyncData); on the owner
// OnStartLocalPlayer then SetLocalPlayer; OnStartClient; then NetworkManager is looked up. Subclasses
// that override Init, SyncData, Update or OnPlayerEnteredRoom call this class's version in theirs.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/network/NetworkCallbacks.h"
#include "engine/network/NetworkValue.h"
#include "engine/network/NetworkView.h"

namespace engine {
class NetworkService;
}

namespace game {

class INetworkGameManager;
class GameRuleData;

class BaseNetworkGameCharacter : public engine::NetworkCallbacks {
 public:
  // Authored: shown only while the character has no team, is in team A, is in team B.
  std::vector<engine::Ref<engine::GameObject>> noTeamObjects;
  std::vector<engine::Ref<engine::GameObject>> teamAObjects;
  std::vector<engine::Ref<engine::GameObject>> teamBObjects;

  // The local player's character of the running World (absent once destroyed), its view id and its
  // 1-based place in the last score table (0 until one was built).
  static BaseNetworkGameCharacter* Local();
  static int32_t LocalViewId();
  static int32_t LocalRank();
  static void SetLocalRank(int32_t rank);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnPlayerEnteredRoom(const engine::NetworkPlayer& player) override;
  // A member back after a drop missed what changed meanwhile: it hears the values as a late joiner does.
  void OnPlayerActive(const engine::NetworkPlayer& player) override;

  engine::NetworkView* networkView() const { return networkView_.Get(); }
  int32_t ViewId() const;
  // This client controls the character (its owner; the master client for bots).
  bool IsMine() const;
  bool IsMasterClient() const;

  // -1, 0 or 1; sorting ascending puts the higher display score first, then the lower view id.
  virtual int CompareTo(const BaseNetworkGameCharacter& other) const;
  virtual bool IsDead() const = 0;
  virtual bool IsBot() const = 0;

  // The nickname of the member owning the view ("" without view or owner). Setting it works only on
  // the owner, and takes effect with its next connection: the service keeps nicknames per connection.
  virtual std::string playerName() const;
  virtual void SetPlayerName(const std::string& name);
  // 0 none, 1 team A, 2 team B: the owner's team, or the bot team of the view id.
  virtual uint8_t playerTeam() const;
  virtual void SetPlayerTeam(uint8_t team);

  // Raw counters: written only on the master client, sent to the others when they change.
  int32_t score() const { return score_; }
  int32_t killCount() const { return killCount_; }
  int32_t assistCount() const { return assistCount_; }
  int32_t dieCount() const { return dieCount_; }
  void SetScore(int32_t value);
  void SetKillCount(int32_t value);
  void SetAssistCount(int32_t value);
  void SetDieCount(int32_t value);
  void ResetScore() { SetScore(0); }
  void ResetKillCount() { SetKillCount(0); }
  void ResetAssistCount() { SetAssistCount(0); }
  void ResetDieCount() { SetDieCount(0); }

  // Display values: 0 while dead when the rule says so, otherwise the raw counter.
  int32_t Score() const;
  int32_t KillCount() const;
  int32_t AssistCount() const;
  int32_t DieCount() const;

  // The rule's answers through the network game manager; true without one.
  virtual bool CanRespawn(const engine::NetArray& extraParams);
  virtual bool Respawn(const engine::NetArray& extraParams);

  INetworkGameManager* NetworkManager() const;
  void RegisterNetworkGameManager(INetworkGameManager* manager);

  // Receivers of the counters (from the master client only).
  void RpcUpdateScore(int32_t score);
  void RpcUpdateKillCount(int32_t killCount);
  void RpcUpdateAssistCount(int32_t assistCount);
  void RpcUpdateDieCount(int32_t dieCount);

 protected:
  engine::NetworkService& net() const;
  // Resets the counters on the master client (at creation).
  virtual void Init();
  // On the master client at start: the values the other members need.
  virtual void SyncData();
  virtual void OnStartServer();
  virtual void OnStartClient() {}
  virtual void OnStartLocalPlayer() {}
  virtual void SetLocalPlayer();
  // True when the remote call being handled (if any) was sent by the master client, or by the member
  // that controls this view; calls made directly from code, and the master client applying its own
  // update (ApplyLocally), count as trusted.
  bool SentByMaster() const;
  bool SentByController() const;
  // Runs a receiver here at once, as the master client's own update.
  template <typename F>
  void ApplyLocally(F&& apply) {
    ++localApply_;
    apply();
    --localApply_;
  }
  // The member that controls this view, for calls addressed to it alone; nullptr when unknown.
  const engine::NetworkPlayer* Controller() const;

 private:
  void SetCounter(int32_t& field, int32_t value, void (BaseNetworkGameCharacter::*handler)(int32_t),
                  bool notifyScore, bool notifyKill);
  int32_t Displayed(int32_t raw, bool (GameRuleData::*showZero)() const) const;

  engine::Ref<engine::NetworkView> networkView_;
  engine::Ref<engine::Component> networkManager_;
  int32_t score_ = 0;
  int32_t killCount_ = 0;
  int32_t assistCount_ = 0;
  int32_t dieCount_ = 0;
  int localApply_ = 0;
};

}  // namespace game
