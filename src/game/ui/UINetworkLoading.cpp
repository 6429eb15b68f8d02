/*
 * Shows what the connection is doing by two routes. Awake subscribes to the shared manager events;
 * each one switches the indicator objects and is then raised again on this component for its own
 * listeners. Update polls the manager's connection state and, when that has no text, falls back on
 * the lobby and room indicators, so the status line also depends on the objects the events switch.
 */
#include "game/ui/UINetworkLoading.h"

#include "engine/core/GameObject.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UIConnectionIndicator.h"

namespace game {

ARENA_REGISTER_COMPONENT(UINetworkLoading);

UINetworkLoading* UINetworkLoading::Singleton() {
  return engine::Instance<UINetworkLoading>();
}

void UINetworkLoading::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, connectingObject);
  ARENA_FIELD(v, joiningLobbyObject);
  ARENA_FIELD(v, joiningRoomObject);
  ARENA_FIELD(v, textStatus);
  ARENA_FIELD(v, statusRoot);
}

// The switch names the settled states instead of using a default, so a compiler that warns about
// unhandled enumerators can point out a newly added state.
std::string UINetworkLoading::StatusLine(ConnectionState state) {
  switch (state) {
    case ConnectionState::ConnectingToBestRegion:
      return "Finding the best region...";
    case ConnectionState::ConnectingToSelectedRegion:
    case ConnectionState::ConnectingToRegion:
      return "Connecting to the region...";
    case ConnectionState::ConnectingToMaster:
      return "Connecting to the server...";
    case ConnectionState::Reconnecting:
      return UIConnectionIndicator::RECONNECTING_TEXT;
    case ConnectionState::Idle:
    case ConnectionState::Offline:
    case ConnectionState::ConnectedToCloud:
    case ConnectionState::ConnectedToSelfHosted:
      break;
  }
  return {};
}

void UINetworkLoading::Show(engine::Ref<engine::GameObject>& indicator, bool shown) {
  if (engine::GameObject* o = indicator.Get()) o->SetActive(shown);
}

void UINetworkLoading::HideAll() {
  Show(connectingObject, false);
  Show(joiningLobbyObject, false);
  Show(joiningRoomObject, false);
}

void UINetworkLoading::Awake() {
  // A second instance leaves here, before it subscribes, so it neither switches indicators nor
  // raises events.
  if (!engine::ClaimSingleInstance(this)) return;
  engine::DontDestroyOnLoad(this);
  SimpleNetworkManagerShared& e = SimpleNetworkManager::Shared(world());
  // Ties one manager event to one indicator and one event of this component. The inner lambda
  // keeps references to both, which works because they are members and live as long as the
  // component that holds the subscription. The indicator is switched first, so listeners already
  // find it in its new state.
  auto on = [this](engine::Event<>& source, engine::Ref<engine::GameObject>& indicator, bool shown,
                   engine::Event<>& raised) {
    subscriptions_.push_back(source.Subscribe([this, &indicator, shown, &raised] {
      Show(indicator, shown);
      raised.Raise();
    }));
  };
  on(e.onConnectingToMaster, connectingObject, true, onConnectingToMaster);
  on(e.onConnectedToMaster, connectingObject, false, onConnectedToMaster);
  on(e.onJoiningLobby, joiningLobbyObject, true, onJoiningLobby);
  on(e.onJoinedLobby, joiningLobbyObject, false, onJoinedLobby);
  on(e.onJoiningRoom, joiningRoomObject, true, onJoiningRoom);
  on(e.onJoinedRoom, joiningRoomObject, false, onJoinedRoom);
  // A disconnect or an error can come at any stage, so these three handlers hide all the
  // indicators instead of a particular one.
  subscriptions_.push_back(e.onDisconnected.Subscribe([this] {
    HideAll();
    onDisconnected.Raise();
  }));
  subscriptions_.push_back(e.onConnectionError.Subscribe([this](engine::DisconnectCause cause) {
    HideAll();
    onConnectionError.Raise(engine::DisconnectCauseName(cause));
  }));
  subscriptions_.push_back(e.onRoomConnectError.Subscribe([this](uint16_t, const std::string& message) {
    HideAll();
    onRoomConnectError.Raise(message);
  }));
  // Whichever indicators were authored as active, the component starts with all of them hidden.
  HideAll();
}

void UINetworkLoading::Update() {
  engine::Text* status = textStatus.Get();
  if (!status) return;
  auto* manager = world().Instance<SimpleNetworkManager>();
  std::string line = manager ? StatusLine(manager->connectionState()) : std::string();
  // The connection state has priority, then the lobby, then the room: each step only fills a line
  // that is still empty.
  if (line.empty() && joiningLobbyObject && joiningLobbyObject->activeSelf()) line = "Joining the lobby...";
  if (line.empty() && joiningRoomObject && joiningRoomObject->activeSelf()) line = "Joining the room...";
  if (status->text != line) status->text = line;
  // Acts only when the root is in the wrong state: active with an empty line, or inactive with a
  // line to show.
  if (engine::GameObject* root = statusRoot.Get(); root && root->activeSelf() == line.empty())
    root->SetActive(!line.empty());
}

}  // namespace game
