/*
 * Connects the lobby's buttons, panels and room list to the room manager. While the screen is
 * enabled, a room list update is copied into discoveryList and turned into rows, and the
 * connection events swap the two panels. The button handlers look up the manager at each click and
 * pass the request on to it. Every row refers back to this screen, so a click on a room with a
 * password can open the dialog here.
 */
#include "game/ui/UINetworking.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Dropdown.h"
#include "game/data/PlayerSave.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UIEnterNetworkAddress.h"
#include "game/ui/UIEnterPassword.h"
#include "game/ui/UINetworkingEntry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UINetworking);

void SelectableRegion::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, title);
  ARENA_FIELD(v, regionCode);
}

// The authored fields are visited; regions, discoveryList and discoveryFilters are left out
// because they are filled while the screen runs.
void UINetworking::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, selectableRegions);
  ARENA_FIELD(v, dropdownRegion);
  ARENA_FIELD(v, uiDisconnected);
  ARENA_FIELD(v, uiConnected);
  ARENA_FIELD(v, uiEnterNetworkAddress);
  ARENA_FIELD(v, uiWaitingRoom);
  ARENA_FIELD(v, uiEnterPassword);
  ARENA_FIELD(v, entryPrefab);
  ARENA_FIELD(v, noEntryObject);
  ARENA_FIELD(v, gameListContainer);
  ARENA_FIELD(v, menuScene);
}

// Looked up at each call and not kept, since OnClickBackToMenu destroys the manager. The result
// can be null, so callers test it first.
SimpleNetworkManager* UINetworking::Manager() const {
  return world().Instance<SimpleNetworkManager>();
}

void UINetworking::OnEnable() {
  // Others see this client by its nickname, the profile's name (a guest name until the player picks one).
  engine::NetworkService& net = engine::NetworkService::Get(world());
  // A nickname that is already set is kept; only an empty one is filled from the profile.
  if (net.Nickname().empty()) {
    engine::WorldScope scope(world());
    net.SetNickname(PlayerSave::GetPlayerName());
  }
  if (engine::Dropdown* dropdown = dropdownRegion.Get()) {
    // The options and the region map are rebuilt together, so that option i and key i mean the
    // same region. OnClickConnectToRegion relies on this match when it looks up the drop-down's
    // value.
    dropdown->ClearOptions();
    regions.clear();
    std::vector<std::string> titles;
    for (size_t i = 0; i < selectableRegions.size(); ++i) {
      titles.push_back(selectableRegions[i].title);
      regions[static_cast<int>(i)] = selectableRegions[i].regionCode;
    }
    dropdown->AddOptions(titles);
  }
  // Leaving a room comes back to these screens, also with a manager that an earlier offline match made.
  if (SimpleNetworkManager* m = Manager(); m && !net.InRoom() && !world().activeScene().empty())
    m->offlineScene.sceneName = world().activeScene();
  // The events only tell of later changes, so the panels are first set from the connection as it
  // is now.
  ShowConnected(net.IsConnectedAndReady());

  SimpleNetworkManagerShared& events = SimpleNetworkManager::Shared(world());
  // OnDisable empties this list as well; clearing it here keeps a repeated OnEnable from handling
  // each event twice.
  subscriptions_.clear();
  subscriptions_.push_back(events.onReceivedRoomListUpdate.Subscribe([this](const auto&) {
    CopyRooms();
    UpdateRoomList();
  }));
  subscriptions_.push_back(events.onJoinedLobby.Subscribe([this] { ShowConnected(true); }));
  subscriptions_.push_back(events.onDisconnected.Subscribe([this] { ShowConnected(false); }));
  subscriptions_.push_back(events.onConnectionError.Subscribe([this](auto) { ShowConnected(false); }));
  subscriptions_.push_back(events.onJoinedRoom.Subscribe([this] {
    if (UIBase* room = uiWaitingRoom.Get()) room->Show();
  }));
  subscriptions_.push_back(events.onLeftRoom.Subscribe([this] {
    if (UIBase* room = uiWaitingRoom.Get()) room->Hide();
  }));
  // Rooms may have been received before this screen subscribed, so the list is filled once from
  // what the shared state already holds.
  CopyRooms();
  UpdateRoomList();
}

void UINetworking::OnDisable() {
  subscriptions_.clear();
}

void UINetworking::Update() {
  // The notice follows the rows that exist and not discoveryList, so a list whose rooms are all
  // filtered out counts as empty, as does a missing container. SetActive is called only when the
  // state has to change.
  if (engine::GameObject* none = noEntryObject.Get()) {
    engine::GameObject* container = gameListContainer.Get();
    const bool empty = !container || Rows().empty();
    if (none->activeSelf() != empty) none->SetActive(empty);
  }
}

// The two panels take opposite states, and either may be absent.
void UINetworking::ShowConnected(bool connected) {
  if (UIBase* panel = uiConnected.Get()) connected ? panel->Show() : panel->Hide();
  if (UIBase* panel = uiDisconnected.Get()) connected ? panel->Hide() : panel->Show();
}

// Replaces the whole list, so rooms that have gone from the shared map drop out here too. The rows
// stay as they are until UpdateRoomList runs.
void UINetworking::CopyRooms() {
  discoveryList.clear();
  for (const auto& [name, room] : SimpleNetworkManager::Shared(world()).rooms) discoveryList.push_back(room);
}

// Every filter must match: the room needs the key and an equal value. With filters a=1 and b=2, a
// room that only has a=1 is rejected at b.
bool UINetworking::PassesFilters(const NetworkDiscoveryData& data) const {
  for (const auto& [key, value] : discoveryFilters) {
    const auto it = data.fullProperties.find(key);
    if (it == data.fullProperties.end() || !(it->second == value)) return false;
  }
  return true;
}

std::vector<UINetworkingEntry*> UINetworking::Rows() const {
  std::vector<UINetworkingEntry*> rows;
  engine::GameObject* container = gameListContainer.Get();
  if (!container) return rows;
  for (engine::GameObject* child : container->transform().children()) {
    // A row that UpdateRoomList has destroyed can still be among the children during a frame;
    // counting it would keep the notice for an empty list hidden.
    if (child->destroying()) continue;
    if (auto* row = child->GetComponent<UINetworkingEntry>()) rows.push_back(row);
  }
  return rows;
}

// Clears the container and makes one row for each room that passes the filters. Every child is
// destroyed, whether it is a row or not, so nothing permanent should be placed in the container.
// Without a prefab the list stays empty.
void UINetworking::UpdateRoomList() {
  engine::GameObject* container = gameListContainer.Get();
  if (!container) return;
  // A copy: destroying outside a frame takes the child out of the list at once.
  const std::vector<engine::GameObject*> old = container->transform().children();
  for (engine::GameObject* child : old) world().Destroy(child);
  if (!entryPrefab) return;
  for (const NetworkDiscoveryData& data : discoveryList) {
    if (!PassesFilters(data)) continue;
    UINetworkingEntry* row = entryPrefab.Instantiate(world(), container);
    if (!row) continue;
    // The back reference and the data are set before the row is activated, so that it appears with
    // its own room's texts.
    row->uiNetworking = this;
    row->SetData(data);
    row->gameObject().SetActive(true);
  }
}

// The given filters replace the earlier ones and are not merged with them. The rows are rebuilt
// from the rooms already held in discoveryList.
void UINetworking::FilterDiscovery(const engine::NetTable& filters) {
  discoveryFilters = filters;
  UpdateRoomList();
}

void UINetworking::ShowEnterPasswordDialog(const NetworkDiscoveryData& data) {
  UIEnterPassword* dialog = uiEnterPassword.Get();
  if (!dialog) {
    engine::Log::Error("[UINetworking] uiEnterPassword is empty");
    return;
  }
  dialog->uiNetworking = this;
  dialog->SetData(data);
  dialog->Show();
}

// With an address dialog assigned, the click only opens it; without one, the manager is told to
// connect at once.
void UINetworking::OnClickConnectToMaster() {
  if (UIEnterNetworkAddress* dialog = uiEnterNetworkAddress.Get()) {
    dialog->Show();
    return;
  }
  if (SimpleNetworkManager* m = Manager()) m->ConnectToMaster();
}

void UINetworking::OnClickConnectToBestCloudServer() {
  if (SimpleNetworkManager* m = Manager()) m->ConnectToBestCloudServer();
}

// Falls back on the best region when there is no drop-down, its value has no entry in regions, or
// the entry's code is empty. A selectable region with an empty code therefore works as an
// automatic choice.
void UINetworking::OnClickConnectToRegion() {
  SimpleNetworkManager* m = Manager();
  if (!m) return;
  if (engine::Dropdown* dropdown = dropdownRegion.Get()) {
    const auto it = regions.find(dropdown->value);
    if (it != regions.end() && !it->second.empty()) {
      m->region = it->second;
      m->ConnectToRegion();
      return;
    }
  }
  m->ConnectToBestCloudServer();
}

void UINetworking::OnClickPlayOffline() {
  if (SimpleNetworkManager* m = Manager()) m->PlayOffline();
}

void UINetworking::OnClickJoinRandomRoom() {
  if (SimpleNetworkManager* m = Manager()) m->JoinRandomRoom();
}

void UINetworking::OnClickDisconnect() {
  if (SimpleNetworkManager* m = Manager()) m->Disconnect();
}

void UINetworking::OnClickCreateRoom() {
  if (SimpleNetworkManager* m = Manager()) m->CreateRoom();
}

void UINetworking::OnClickCreateWaitingRoom() {
  if (SimpleNetworkManager* m = Manager()) m->CreateWaitingRoom();
}

void UINetworking::OnClickBackToMenu() {
  if (SimpleNetworkManager* m = Manager()) {
    m->isQuitting = true;  // nothing of leaving the service should load a scene on the way out
    m->Disconnect();
    // Destroyed only after Disconnect, which is called on this same object.
    world().Destroy(&m->gameObject());
  }
  if (!world().HasScene(menuScene)) {
    engine::Log::Error("[UINetworking] no scene \"{}\" to go back to", menuScene);
    return;
  }
  world().LoadScene(menuScene);
}

}  // namespace game
