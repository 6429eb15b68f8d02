#pragma once
// The waiting room: the joined room's settings, one row per member (in the team lists for a team rule,
// in one list otherwise) with its ready state, objects shown only to the host or only to the others,
// and the host's start. The host marks itself ready (hostAlwaysReady) and may start by itself once
// enough members are ready (autoStartWhenPlayersReadyAtLeast). Rows are kept only while the screen is
// enabled and are rebuilt on every enabling, every join and every change of host.
#include <map>
#include <string>
#include <vector>

#include "engine/content/TemplateRef.h"
#include "engine/core/Event.h"
#include "engine/network/NetworkTypes.h"
#include "game/ui/UIBase.h"

namespace engine {
class Text;
}

namespace game {

class UIWaitingPlayer;

class UIWaitingRoom : public UIBase {
 public:
  engine::Ref<engine::Text> textName;
  engine::Ref<engine::Text> textRoomName;
  engine::Ref<engine::Text> textPlayerName;
  engine::Ref<engine::Text> textSceneName;
  engine::Ref<engine::Text> textPlayerCount;
  engine::Ref<engine::Text> textRoomState;
  engine::Ref<engine::Text> textGameRule;
  engine::Ref<engine::Text> textBotCount;
  engine::Ref<engine::Text> textMatchTime;
  engine::Ref<engine::Text> textMatchKill;
  engine::Ref<engine::Text> textMatchScore;
  std::string roomStateWaiting = "Waiting";
  std::string roomStatePlaying = "Playing";
  engine::TemplateRef<UIWaitingPlayer> waitingPlayerTemplate;
  engine::Ref<engine::GameObject> waitingPlayerListRoot;
  engine::Ref<engine::GameObject> waitingPlayerListContainer;
  engine::Ref<engine::GameObject> waitingPlayerTeamAListRoot;
  engine::Ref<engine::GameObject> waitingPlayerTeamAListContainer;
  engine::Ref<engine::GameObject> waitingPlayerTeamBListRoot;
  engine::Ref<engine::GameObject> waitingPlayerTeamBListContainer;
  std::vector<engine::Ref<engine::GameObject>> hostObjects;
  std::vector<engine::Ref<engine::GameObject>> nonHostObjects;
  bool hostAlwaysReady = true;
  int autoStartWhenPlayersReadyAtLeast = 0;
  int canStartWhenPlayersReadyAtLeast = 0;

  // A member's key: its user id, or OFFLINE_USER when it has none.
  static std::string PlayerKey(const engine::NetworkPlayer& player);

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  virtual void OnClickLeaveRoom();
  virtual void OnClickStartGame();
  virtual void OnClickReady();
  virtual void OnClickChangeTeam();

  void Rebuild();
  void UpdateRoomData();
  const std::string& HostPlayerID() const { return hostPlayerId_; }
  // The rows by member key, in the no-team list and the two team lists.
  const std::map<std::string, engine::Ref<UIWaitingPlayer>>& waitingPlayers() const {
    return waitingPlayers_;
  }
  const std::map<std::string, engine::Ref<UIWaitingPlayer>>& waitingTeamAPlayers() const { return teamA_; }
  const std::map<std::string, engine::Ref<UIWaitingPlayer>>& waitingTeamBPlayers() const { return teamB_; }
  // How many rebuilds have run (a row that moves lists without one keeps this).
  int rebuildCount() const { return rebuildCount_; }

 private:
  void CreatePlayer(const engine::NetworkPlayer& player);
  void UpdatePlayer(const engine::NetworkPlayer& player);
  void RemovePlayer(const engine::NetworkPlayer& player);
  void ClearRows();
  void ShowHostObjects();
  void MarkReadyWhenHost();

  std::string hostPlayerId_;
  std::map<std::string, engine::NetworkPlayer> players_;
  std::map<std::string, engine::Ref<UIWaitingPlayer>> waitingPlayers_, teamA_, teamB_;
  std::vector<engine::Subscription> subscriptions_;
  int rebuildCount_ = 0;
};

}  // namespace game
