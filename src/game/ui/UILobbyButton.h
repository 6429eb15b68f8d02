#pragma once
// A button of the online screens: calls one operation of a lobby, dialog, waiting-room, matchmaking or
// chat screen when clicked. The screen is the one on `target`, else the first of its kind in the scene.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace game {

ARENA_ENUM(LobbyAction, ConnectToMaster, ConnectToBestCloudServer, ConnectToRegion, PlayOffline,
           JoinRandomRoom, Disconnect, CreateRoom, CreateWaitingRoom, BackToMenu, ShowCreateGame,
           ShowForUpdate, CreateGame, CreateGameWaitingRoom, UpdateWaitingRoom, JoinWithPassword, JoinByName,
           ConnectToAddress, LeaveRoom, StartGame, Ready, ChangeTeam, StartMatchMaking, StopMatchMaking,
           SendChat, SendEmoticon, FilterRooms)

class UILobbyButton : public engine::Component {
 public:
  LobbyAction action = LobbyAction::ConnectToMaster;
  engine::Ref<engine::GameObject> target;
  int emoticonId = 0;  // SendEmoticon
  // FilterRooms: lists only rooms whose property filterKey is filterValue (every room for an empty value).
  std::string filterKey = "G";
  std::string filterValue;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnClick();

 private:
  template <typename T>
  T* Screen() const;

  engine::Subscription click_;
};

}  // namespace game
