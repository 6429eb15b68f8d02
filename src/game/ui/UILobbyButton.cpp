/*
 * Turns a press of the sibling Button into one call on a lobby screen. The authored action decides
 * both the screen type and the method, and Screen finds the instance; when none is found the press
 * does nothing. Whether the operation is possible at that moment is left to the screen that is
 * called.
 */
#include "game/ui/UILobbyButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/ui/UIChat.h"
#include "game/ui/UIEnterNetworkAddress.h"
#include "game/ui/UIEnterPassword.h"
#include "game/ui/UIGameCreate.h"
#include "game/ui/UIJoinRoom.h"
#include "game/ui/UIMatchMaking.h"
#include "game/ui/UINetworking.h"
#include "game/ui/UIWaitingRoom.h"

namespace game {

ARENA_REGISTER_COMPONENT(UILobbyButton);

// Lists the authored fields; click_ is left out because Awake creates it.
void UILobbyButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, action);
  ARENA_FIELD(v, target);
  ARENA_FIELD(v, emoticonId);
  ARENA_FIELD(v, filterKey);
  ARENA_FIELD(v, filterValue);
}

void UILobbyButton::Awake() {
  // The handler captures this, so the subscription is stored in a member and lives as long as the
  // component does.
  if (auto* b = GetComponent<engine::Button>()) click_ = b->onClick.Subscribe([this] { OnClick(); });
}

// Tries target first and searches the world when target is empty or has no T. A JoinByName button
// whose target carries just a UIChat therefore still reaches a UIJoinRoom elsewhere in the scene.
template <typename T>
T* UILobbyButton::Screen() const {
  if (engine::GameObject* o = target.Get())
    if (T* screen = o->GetComponent<T>()) return screen;
  return world().FindObjectOfType<T>(true);
}

void UILobbyButton::OnClick() {
  // There is no default case: an action added to LobbyAction without a case here would compile and
  // do nothing when pressed.
  switch (action) {
    case LobbyAction::ConnectToMaster:
      if (auto* s = Screen<UINetworking>()) s->OnClickConnectToMaster();
      break;
    case LobbyAction::ConnectToBestCloudServer:
      if (auto* s = Screen<UINetworking>()) s->OnClickConnectToBestCloudServer();
      break;
    case LobbyAction::ConnectToRegion:
      if (auto* s = Screen<UINetworking>()) s->OnClickConnectToRegion();
      break;
    case LobbyAction::PlayOffline:
      if (auto* s = Screen<UINetworking>()) s->OnClickPlayOffline();
      break;
    case LobbyAction::JoinRandomRoom:
      if (auto* s = Screen<UINetworking>()) s->OnClickJoinRandomRoom();
      break;
    case LobbyAction::Disconnect:
      if (auto* s = Screen<UINetworking>()) s->OnClickDisconnect();
      break;
    // This action and CreateWaitingRoom go straight to UINetworking, while CreateGame and
    // CreateGameWaitingRoom below go through the UIGameCreate screen.
    case LobbyAction::CreateRoom:
      if (auto* s = Screen<UINetworking>()) s->OnClickCreateRoom();
      break;
    case LobbyAction::CreateWaitingRoom:
      if (auto* s = Screen<UINetworking>()) s->OnClickCreateWaitingRoom();
      break;
    case LobbyAction::BackToMenu:
      if (auto* s = Screen<UINetworking>()) s->OnClickBackToMenu();
      break;
    // One UIGameCreate serves five actions: the two that show it and the three that submit from
    // it.
    case LobbyAction::ShowCreateGame:
      if (auto* s = Screen<UIGameCreate>()) s->Show();
      break;
    case LobbyAction::ShowForUpdate:
      if (auto* s = Screen<UIGameCreate>()) s->ShowForUpdate();
      break;
    case LobbyAction::CreateGame:
      if (auto* s = Screen<UIGameCreate>()) s->OnClickCreateGame();
      break;
    case LobbyAction::CreateGameWaitingRoom:
      if (auto* s = Screen<UIGameCreate>()) s->OnClickCreateWaitingRoom();
      break;
    case LobbyAction::UpdateWaitingRoom:
      if (auto* s = Screen<UIGameCreate>()) s->OnClickUpdateWaitingRoom();
      break;
    case LobbyAction::JoinWithPassword:
      if (auto* s = Screen<UIEnterPassword>()) s->OnClickJoinButton();
      break;
    // No name is passed along, since OnClickJoin reads it from the screen's own field.
    case LobbyAction::JoinByName:
      if (auto* s = Screen<UIJoinRoom>()) s->OnClickJoin();
      break;
    case LobbyAction::ConnectToAddress:
      if (auto* s = Screen<UIEnterNetworkAddress>()) s->OnClickConnect();
      break;
    case LobbyAction::LeaveRoom:
      if (auto* s = Screen<UIWaitingRoom>()) s->OnClickLeaveRoom();
      break;
    case LobbyAction::StartGame:
      if (auto* s = Screen<UIWaitingRoom>()) s->OnClickStartGame();
      break;
    case LobbyAction::Ready:
      if (auto* s = Screen<UIWaitingRoom>()) s->OnClickReady();
      break;
    case LobbyAction::ChangeTeam:
      if (auto* s = Screen<UIWaitingRoom>()) s->OnClickChangeTeam();
      break;
    case LobbyAction::StartMatchMaking:
      if (auto* s = Screen<UIMatchMaking>()) s->OnClickStartMatchMaking();
      break;
    case LobbyAction::StopMatchMaking:
      if (auto* s = Screen<UIMatchMaking>()) s->OnClickStopMatchMaking();
      break;
    case LobbyAction::SendChat:
      if (auto* s = Screen<UIChat>()) s->SendChatMessage();
      break;
    case LobbyAction::SendEmoticon:
      // The id belongs to the button, so several emoticon buttons can share this action and differ
      // in emoticonId alone.
      if (auto* s = Screen<UIChat>()) s->SendEmoticon(emoticonId);
      break;
    case LobbyAction::FilterRooms:
      if (auto* s = Screen<UINetworking>()) {
        engine::NetTable filters;
        // An empty filterValue sends an empty table, not a key with an empty value. With filterKey
        // "map" and filterValue "desert" the table holds the single text entry map = desert. It is
        // built anew on each press, so the conditions of two filter buttons are not combined here.
        if (!filterValue.empty()) filters[filterKey] = engine::NetValue(filterValue);
        s->FilterDiscovery(filters);
      }
      break;
  }
}

}  // namespace game
