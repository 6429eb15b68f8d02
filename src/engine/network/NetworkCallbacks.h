#pragma once
// NetworkCallbacks: a component that hears the network service's events. Every active and enabled
// NetworkCallbacks of the World receives each event, in creation order, on the main thread at the
// start of a frame (BeginFrame, before the fixed steps), in the order the events happened. While a
// level loads, room events wait until it has loaded; disconnects never wait. A handler may call any
// operation of the service.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "roomnet/client/ClientTypes.h"
#include "roomnet/protocol/Codes.h"

namespace engine {

using NetworkPlayer = roomnet::Player;
using NetworkRoomInfo = roomnet::RoomInfo;
using NetworkRegion = roomnet::RegionInfo;
using DisconnectCause = roomnet::DisconnectCause;

class NetworkCallbacks : public Component {
 public:
  // Connection.
  virtual void OnConnectedToNameServer() {}
  virtual void OnRegionListReceived(const std::vector<NetworkRegion>&) {}
  // Connected to a master server (also after leaving a room, and when offline mode is switched on).
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause) {}

  // Lobby.
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  // The rooms that changed, each with its open, visible and removed flags.
  virtual void OnRoomListUpdate(const std::vector<NetworkRoomInfo>&) {}

  // Rooms. OnCreatedRoom comes right before OnJoinedRoom on the creator.
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(uint16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(uint16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(uint16_t /*code*/, const std::string& /*message*/) {}
  // After the room's instantiated objects were destroyed on this client.
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const NetworkPlayer&) {}
  virtual void OnPlayerLeftRoom(const NetworkPlayer&) {}
  virtual void OnRoomPropertiesUpdate(const roomnet::Table& /*changed*/) {}
  virtual void OnPlayerPropertiesUpdate(const NetworkPlayer&, const roomnet::Table& /*changed*/) {}
  virtual void OnMasterClientSwitched(const NetworkPlayer& /*newMaster*/) {}
  virtual void OnRoomSettingsChanged() {}
  virtual void OnOperationRefused(roomnet::Operation, uint16_t /*code*/, const std::string& /*message*/,
                                  int32_t /*subject*/) {}
};

}  // namespace engine
