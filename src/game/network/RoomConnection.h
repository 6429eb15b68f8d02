#pragma once
// RoomConnection: the room manager's connection and matchmaking. It holds where the connection
// stands in one state, changes it in one place (NextConnectionState), and runs the manager's steps
// that talk to the service about connecting, the lobby, creating and joining rooms and matchmaking. The
// manager's public operations and service events forward here; its fields (the matchmaking flag, its filters
// and start time, the settings) stay on the manager.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/NetworkTypes.h"

namespace game {

class SimpleNetworkManager;
struct NetworkDiscoveryData;

enum class ConnectionState : uint8_t {
  Idle,                        // not connected, or the connection ended
  Offline,                     // the player chose offline play; no connection is made
  ConnectingToBestRegion,      // through the name server to the region with the best ping
  ConnectingToSelectedRegion,  // to the best region first, then on to the chosen `region`
  ConnectingToRegion,          // straight to the chosen `region` (the best region was reached before)
  ConnectingToMaster,          // to the self-hosted master at masterAddress:masterPort
  ConnectedToCloud,            // on a cloud region's master
  ConnectedToSelfHosted,       // on the self-hosted master
  Reconnecting,                // the connection dropped inside a room; the service is taking the slot back
};

// What moves the connection state.
enum class ConnectionStep : uint8_t {
  PlayOffline,
  ConnectToBestRegion,
  ConnectToSelectedRegion,
  ConnectToRegion,
  ConnectToMaster,
  ConnectedToMaster,
  Disconnected,
  Reconnecting,  // the connection dropped inside a room
  Rejoined,      // back in the room after a drop
  StartFailed,   // a connection could not even start (no service event follows)
};

const char* ConnectionStateName(ConnectionState state);

// The one table of transitions. Offline play survives a disconnect (offline play ended, the choice
// stands); a disconnect while a connection is on its way leaves that attempt's state, so the second
// leg of a chosen-region connection is not forgotten when the first leg's disconnect arrives. A drop
// inside a room reconnects from either connected state, and the rejoin returns to `beforeDrop` (the
// state the drop interrupted); giving up ends like any disconnect.
ConnectionState NextConnectionState(ConnectionState from, ConnectionStep step,
                                    ConnectionState beforeDrop = ConnectionState::Idle);

class RoomConnection {
 public:
  explicit RoomConnection(SimpleNetworkManager& manager) : m_(manager) {}

  ConnectionState state() const { return state_; }
  bool offline() const { return state_ == ConnectionState::Offline; }
  // A connection to the best region has succeeded once: a chosen region is then reached directly.
  bool bestRegionReached() const { return bestRegionReached_; }

  void ConnectToBestCloudServer();
  void ConnectToRegion();
  void ConnectToSavedCloudServer();
  void ConnectToMaster();
  void PlayOffline();
  void Disconnect();

  void CreateRoomWith(bool startGame, const char* refusal);
  void CreateServiceRoom();
  void JoinRoom(const std::string& serviceRoomName, const std::string& password);
  void JoinRandomRoom(const engine::NetTable& filter);
  void StartMatchMaking(const engine::NetTable& filters);
  void EndMatchMaking();
  // Matchmaking that waited long enough starts the game (every frame).
  void CheckMatchMakingTime();
  void LeaveRoom();

  // Service events.
  void OnConnectedToMaster();
  void OnDisconnected(engine::DisconnectCause cause);
  void OnRegionListReceived(const std::vector<engine::NetworkRegion>& regions);
  void OnRoomListUpdate(const std::vector<engine::NetworkRoomInfo>& rooms);
  void OnJoinRandomFailed(uint16_t code, const std::string& message);
  void OnPlayerEnteredRoom();
  void OnReconnecting(engine::DisconnectCause cause);
  void OnRejoinedRoom();
  void OnRejoinFailed(uint16_t code, const std::string& message);

 private:
  void Apply(ConnectionStep step);
  void PrepareOnlineConnection(uint16_t protocol);
  void StartOfflineGame();
  // A connection that could not even start ends here with ExceptionOnConnect.
  void FailToStart(const std::string& where);

  SimpleNetworkManager& m_;
  ConnectionState state_ = ConnectionState::Idle;
  ConnectionState beforeDrop_ = ConnectionState::Idle;
  bool bestRegionReached_ = false;
};

}  // namespace game
