#pragma once
// The lobby screen: the connection buttons (self-hosted server, best or chosen region, offline), the
// two panels for being connected or not, the list of joinable rooms (optionally filtered by room
// properties), the password dialog, and the waiting room shown while in a room. It only calls the room
// manager and listens to its events (subscribed while the screen is enabled).
#include <map>
#include <string>
#include <vector>

#include "engine/content/TemplateRef.h"
#include "engine/core/Event.h"
#include "engine/network/NetworkTypes.h"
#include "game/network/NetworkDiscoveryData.h"
#include "game/ui/UIBase.h"

namespace engine {
class Dropdown;
}

namespace game {

class SimpleNetworkManager;
class UIEnterNetworkAddress;
class UIEnterPassword;
class UINetworkingEntry;

struct SelectableRegion {
  std::string title;
  std::string regionCode;
  void VisitFields(engine::FieldVisitor& v);
};

class UINetworking : public UIBase {
 public:
  std::vector<SelectableRegion> selectableRegions;
  engine::Ref<engine::Dropdown> dropdownRegion;
  engine::Ref<UIBase> uiDisconnected;
  engine::Ref<UIBase> uiConnected;
  engine::Ref<UIEnterNetworkAddress> uiEnterNetworkAddress;
  engine::Ref<UIBase> uiWaitingRoom;
  engine::Ref<UIEnterPassword> uiEnterPassword;
  engine::TemplateRef<UINetworkingEntry> entryPrefab;
  engine::Ref<engine::GameObject> noEntryObject;
  engine::Ref<engine::GameObject> gameListContainer;
  // Where the back button leads.
  std::string menuScene = "Menu";

  std::map<int, std::string> regions;  // drop-down index -> region code
  std::vector<NetworkDiscoveryData> discoveryList;
  engine::NetTable discoveryFilters;  // empty: every room passes

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnClickConnectToMaster();
  void OnClickConnectToBestCloudServer();
  void OnClickConnectToRegion();
  void OnClickPlayOffline();
  void OnClickJoinRandomRoom();
  void OnClickDisconnect();
  void OnClickCreateRoom();
  void OnClickCreateWaitingRoom();
  // Leaves the service and goes back to the menu; the room manager belongs to the online screens and
  // goes with them.
  void OnClickBackToMenu();
  void ShowEnterPasswordDialog(const NetworkDiscoveryData& data);
  void FilterDiscovery(const engine::NetTable& filters);

  // Rebuilds the rows from discoveryList.
  void UpdateRoomList();
  bool PassesFilters(const NetworkDiscoveryData& data) const;
  std::vector<UINetworkingEntry*> Rows() const;

 private:
  SimpleNetworkManager* Manager() const;
  void ShowConnected(bool connected);
  void CopyRooms();

  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace game
