#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "roomnet/client/ClientTypes.h"
#include "roomnet/protocol/Codes.h"

namespace roomnet {

// Receives a client's events. Every callback runs inside Client::Service, on the thread that calls it,
// in the order the events happened; a callback may call any operation of the client (the sends leave at
// the end of that Service) but must not destroy it. While the message queue is held (a level is
// loading), room events wait; OnDisconnected never waits.
class ClientListener {
 public:
  virtual ~ClientListener() = default;

  // Connection.
  virtual void OnConnectedToNameServer() {}
  // The name server's regions; after pinging, each with its ping.
  virtual void OnRegionListReceived(const std::vector<RegionInfo>&) {}
  // Connected to a master (also after leaving a room, and at once in offline mode).
  virtual void OnConnectedToMaster() {}
  // The connection ended; the room and the lobby are gone with it. Raised once per connection.
  virtual void OnDisconnected(DisconnectCause) {}
  // The connection dropped inside a room (not a leave or disconnect of this client's own): the room,
  // its members and objects stay as they were while the client reconnects and rejoins with its ticket.
  // Never held while a level loads.
  virtual void OnReconnecting(DisconnectCause) {}
  // Back in the room under the same actor number, owning what it owned. What changed meanwhile has
  // been raised just before as the usual events (members, properties, objects, master, level).
  virtual void OnRejoinedRoom() {}
  // The rejoin was given up: refused by the server (its code and message), or no answer within the
  // grace period (code 0). OnDisconnected with the drop's cause follows.
  virtual void OnRejoinFailed(uint16_t /*code*/, const std::string& /*message*/) {}

  // Lobby.
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  // The rooms that changed, with their flags; a closed, hidden or removed room has left RoomList().
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>&) {}
  virtual void OnStatisticsUpdate(const ServerStatistics&) {}

  // Rooms. OnCreatedRoom comes right before OnJoinedRoom for the room's creator.
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(uint16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(uint16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(uint16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const Player&) {}
  // The player's objects have been destroyed (OnDestroy) before this.
  virtual void OnPlayerLeftRoom(const Player&) {}
  // A member's connection dropped: it keeps its slot for the room's grace period (isInactive set),
  // and leaves as usual (OnPlayerLeftRoom) if it does not come back in time.
  virtual void OnPlayerInactive(const Player&) {}
  // A member that had dropped is back, under the same actor number.
  virtual void OnPlayerActive(const Player&) {}
  virtual void OnRoomPropertiesUpdate(const Table& /*changed; null means removed*/) {}
  virtual void OnPlayerPropertiesUpdate(const Player&, const Table& /*changed*/) {}
  virtual void OnMasterClientSwitched(const Player& /*newMaster*/) {}
  // Open, visible, capacity, password presence or lobby keys changed; read them from CurrentRoom().
  virtual void OnRoomSettingsChanged() {}
  // The server refused a write in the room (subject: the view id or actor it named, or 0).
  virtual void OnOperationRefused(Operation, uint16_t /*code*/, const std::string& /*message*/,
                                  int32_t /*subject*/) {}

  // Networked views.
  virtual void OnRemoteCall(const RemoteCall&) {}
  // Another member instantiated an object, or a late joiner receives one already in the room.
  virtual void OnInstantiate(const NetworkObject&) {}
  virtual void OnDestroy(int32_t /*viewId*/) {}
  // The newest stream update of a view (older ones that arrive late are dropped).
  virtual void OnStream(int32_t /*viewId*/, const Array& /*data*/) {}
  // The room's level: load it, then call SetMessageQueueRunning(true). Also raised right after
  // OnJoinedRoom when the room already has a level, and on the master client that called LoadLevel.
  virtual void OnLoadLevel(const std::string& /*level*/) {}
};

}  // namespace roomnet
