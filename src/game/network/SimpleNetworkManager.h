#pragma once
// SimpleNetworkManager: the game's single gateway to the room service. It connects (best region, a
// chosen region through the best one, the saved region, a self-hosted master, or offline), keeps the
// list of joinable rooms, creates and joins rooms, runs matchmaking, starts the game by loading the
// match scene for every member, and lets each member spawn once the match scene has loaded: the member
// sends RpcPlayerSceneChanged(its user id) to the master client on view 999, which answers that member
// alone with RpcAddPlayer; a member still waiting asks again when the master client changes or comes
// back, when it has rejoined itself, and after a while without an answer (MatchStartHandshake). It also hands
// master-client authority on when the master's app is paused and brings the client back to the offline scene
// when it leaves a room or loses the connection. A drop inside a room is not a loss yet: the service
// reconnects by itself (connectionState() Reconnecting, onReconnecting), and the match scene stays until the
// rejoin (onRejoinedRoom) or its failure.
//
// The room-property layer: typed reads, room writes the master client sends at most once per
// updateRoomPropertyInterval, player properties, ready states, teams and bot teams ("BT").
//
// One instance per World (a duplicate destroys itself); it survives scene loads. Its events and the
// room and region lists are the World's (Shared), so screens may subscribe before the manager exists.
// Everything runs on the main thread: service events arrive at the start of a frame, the queued room
// properties and the matchmaking timer are handled in Update, the scene routines resume once a frame.
//
// The work is split three ways, each in its own file: RoomConnection (connection state, lobby, rooms,
// matchmaking), RoomPropertyLayer (room and player properties, ready states, teams) and
// MatchStartHandshake (loading the match scene, start points, the spawn handshake). The manager keeps
// the fields and operations by their names and forwards.
//
// Extending it (the network game manager derives from it): the virtual operations below and every
// service event may be overridden; an override calls this class's version unless it replaces the
// step on purpose. The hooks meant for it are CreatedRoomProperties (room properties written at
// creation), GetCustomRoomPropertiesForLobby and CanAddRoom (the lobby's keys and list),
// OnOnlineSceneChanged (the match scene has loaded here) and RpcAddPlayer (this member may spawn).
//
// Room passwords are checked by the server: roomPassword goes to the service as the room's password and
// "RP" only says whether there is one (ROOM_PASSWORD_MARKER or ""); a refused password raises
// onRoomConnectError with the service's WrongPassword code and onWrongRoomPassword.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/content/TemplateRef.h"
#include "engine/core/Event.h"
#include "engine/network/NetworkCallbacks.h"
#include "engine/network/NetworkService.h"
#include "game/data/GameInstance.h"
#include "game/network/MatchStartHandshake.h"
#include "game/network/NetworkDiscoveryData.h"
#include "game/network/RoomConnection.h"
#include "game/network/RoomData.h"
#include "game/network/RoomPropertyLayer.h"
#include "game/network/RoomState.h"

namespace game {

class SimpleStartPoint;

// What the manager shares with every screen of its World.
struct SimpleNetworkManagerShared {
  std::map<std::string, NetworkDiscoveryData> rooms;            // joinable rooms by service name
  std::map<std::string, engine::NetworkRegion> enabledRegions;  // by region code

  engine::Event<> onConnectingToMaster;
  engine::Event<> onConnectedToMaster;
  engine::Event<> onJoiningLobby;
  engine::Event<> onJoinedLobby;
  engine::Event<const std::vector<NetworkDiscoveryData>&> onReceivedRoomListUpdate;
  engine::Event<> onJoiningRoom;
  engine::Event<> onJoinedRoom;
  engine::Event<> onLeftRoom;
  engine::Event<> onDisconnected;
  engine::Event<engine::DisconnectCause> onConnectionError;
  engine::Event<uint16_t, const std::string&> onRoomConnectError;
  // A room refused the password given to JoinRoom (after onRoomConnectError).
  engine::Event<> onWrongRoomPassword;
  engine::Event<> onMatchMakingStarted;
  engine::Event<> onMatchMakingStopped;
  engine::Event<const engine::NetworkPlayer&> onPlayerConnected;
  engine::Event<const engine::NetworkPlayer&> onPlayerDisconnected;
  engine::Event<const engine::NetworkPlayer&, const engine::NetTable&> onPlayerPropertiesChanged;
  engine::Event<const engine::NetworkPlayer&> onMasterClientSwitched;
  engine::Event<const engine::NetTable&> onCustomRoomPropertiesChanged;
  engine::Event<const std::vector<engine::NetworkRegion>&> onRegionListReceived;
  // The connection dropped inside a room and is being taken up again (connectionState() reads
  // Reconnecting); then either onRejoinedRoom (same actor, the match goes on) or onRejoinFailed
  // with the reason, followed by the usual disconnect (onConnectionError).
  engine::Event<> onReconnecting;
  engine::Event<> onRejoinedRoom;
  engine::Event<uint16_t, const std::string&> onRejoinFailed;
  // Another member dropped (its slot is kept for a while) or came back.
  engine::Event<const engine::NetworkPlayer&> onPlayerInactive;
  engine::Event<const engine::NetworkPlayer&> onPlayerActive;
};

class SimpleNetworkManager : public engine::NetworkCallbacks {
 public:
  static constexpr const char* OFFLINE_USER_ID = "OFFLINE_USER";
  // The name an offline player without a profile name plays under.
  static constexpr const char* OFFLINE_PLAYER_NAME = "Player";
  static constexpr int32_t UNIQUE_VIEW_ID = 999;
  static constexpr const char* CUSTOM_ROOM_ROOM_NAME = "R";
  static constexpr const char* CUSTOM_ROOM_ROOM_PASSWORD = "RP";
  static constexpr const char* CUSTOM_ROOM_PLAYER_ID = "Id";
  static constexpr const char* CUSTOM_ROOM_PLAYER_NAME = "P";
  static constexpr const char* CUSTOM_ROOM_SCENE_NAME = "S";
  static constexpr const char* CUSTOM_ROOM_MATCH_MAKE = "MM";
  static constexpr const char* CUSTOM_ROOM_STATE = "St";
  static constexpr const char* CUSTOM_ROOM_BOTS_TEAMS = "BT";
  static constexpr const char* CUSTOM_PLAYER_STATE = "St";
  static constexpr const char* CUSTOM_PLAYER_TEAM = "T";
  // What "RP" holds for a room with a password; the password itself stays with the server.
  static constexpr const char* ROOM_PASSWORD_MARKER = "*";

  // --- Settings ---
  bool isLog = false;
  SceneNameField offlineScene;
  SceneNameField onlineScene;
  engine::TemplateRef<> characterTemplate;
  std::string saveSelectedRegionKey = "SAVE_SELECTED_REGION";
  std::string masterAddress = "localhost";
  int32_t masterPort = 5055;
  std::string region;
  int32_t sendRate = 20;
  uint8_t maxConnections = 10;
  uint8_t matchMakingConnections = 2;
  float maxMatchMakingTime = 60;
  float updateRoomPropertyInterval = 1;
  bool randomAlphaNumericName = true;
  int32_t alphaNumericNameLength = 8;
  std::string roomName;
  std::string roomPassword;

  // --- State ---
  // Start points of the loaded match scene; empty until a match scene has loaded.
  std::vector<engine::Ref<SimpleStartPoint>> startPoints;
  bool isMatchMaking = false;
  double startMatchMakingTime = 0;  // unscaled seconds
  bool startGameOnRoomCreated = false;
  engine::NetTable tempMatchMakingFilters;
  bool isQuitting = false;
  bool onlineSceneLoaded = false;
  std::map<std::string, RoomData> roomData;
  std::map<int32_t, uint8_t> botsTeams;

  // Where the connection stands (one state, changed in RoomConnection alone), and the steps read
  // from it by name.
  ConnectionState connectionState() const { return connection_.state(); }
  bool isConnectOffline() const { return connection_.offline(); }
  bool isConnectingToBestRegion() const {
    return connection_.state() == ConnectionState::ConnectingToBestRegion ||
           connection_.state() == ConnectionState::ConnectingToSelectedRegion;
  }
  bool isConnectedToBestRegion() const { return connection_.bestRegionReached(); }
  bool isConnectingToSelectedRegion() const {
    return connection_.state() == ConnectionState::ConnectingToSelectedRegion;
  }
  bool isReconnecting() const { return connection_.state() == ConnectionState::Reconnecting; }

  static SimpleNetworkManager* Singleton();
  static SimpleNetworkManagerShared& Shared(engine::World& world);
  SimpleNetworkManagerShared& shared() const { return Shared(world()); }
  engine::NetworkService& net() const { return engine::NetworkService::Get(world()); }
  engine::NetworkView* networkView() const { return networkView_.Get(); }
  // The joinable rooms by service name and the enabled regions by code (the World's, see Shared).
  const std::map<std::string, NetworkDiscoveryData>& Rooms() const { return shared().rooms; }
  const std::map<std::string, engine::NetworkRegion>& EnabledRegions() const {
    return shared().enabledRegions;
  }
  const std::vector<engine::Ref<SimpleStartPoint>>& StartPoints() const { return startPoints; }

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // --- Connection ---
  virtual void ConnectToMaster();
  virtual void ConnectToBestCloudServer();
  virtual void ConnectToRegion();
  virtual void ConnectToSavedCloudServer();
  // Offline play under the nickname already set, else the profile's name, else OFFLINE_PLAYER_NAME.
  virtual void PlayOffline();
  virtual void Disconnect();

  // --- Rooms ---
  void CreateRoom();
  void CreateWaitingRoom();
  virtual void JoinRoom(const std::string& serviceRoomName, const std::string& password = {});
  void JoinRandomRoom() { JoinRandomRoom(engine::NetTable{}); }
  virtual void JoinRandomRoom(const engine::NetTable& filter);
  void StartMatchMaking() { StartMatchMaking(engine::NetTable{}); }
  virtual void StartMatchMaking(const engine::NetTable& filters);
  void StopMatchMaking();
  virtual void LeaveRoom();
  void StartGame();
  void SetRoomName(const std::string& name);
  void SetRoomPassword(const std::string& password);
  void SetMaxConnections(uint8_t count);
  void SetRoomOnlineScene(const std::string& sceneName);
  virtual std::vector<std::string> GetCustomRoomPropertiesForLobby() const;
  virtual bool CanAddRoom(const engine::NetworkRoomInfo& room, NetworkDiscoveryData& data);
  // A room name for CreateRoom: empty (the service names the room) or random digits 0 to 8.
  std::string GenerateName();
  // The pose of a random start point; the origin, no rotation and false when there is none.
  bool RandomStartPoint(engine::Vec3& position, engine::Quat& rotation);

  // --- Match start handshake (remote calls on view 999) ---
  virtual void OnOnlineSceneChanged();
  // This member may spawn: runs once per match scene, when the master client's answer comes while this
  // member waits for it (an answer repeated or not asked for is ignored before it gets here).
  virtual void RpcAddPlayer();
  virtual void RpcPlayerSceneChanged(std::string id);
  // What arrives as RpcAddPlayer (the handler registered under that name): checks that it is the master
  // client's answer to this member's request, then runs RpcAddPlayer. Senders name this one.
  void ReceiveAddPlayer();
  // Whether this member has asked for its character on the loaded match scene and not had it yet.
  bool AwaitingSpawn() const { return handshake_.AwaitingSpawn(); }

  // --- Room properties ---
  // Queues the value; with updateImmediately, the master client in a room sends it at once.
  template <typename T>
  void SetRoomProperty(const std::string& key, const T& value, bool updateImmediately = false) {
    static_assert(engine::TRAVELS_IN_PROPERTIES<T>,
                  "room properties are bool, byte, int, float, text or vector");
    SetRoomPropertyValue(key, *engine::ToNetValue(value, net().CustomTypes()), updateImmediately);
  }
  void SetRoomProperty(const std::string& key, const char* value, bool updateImmediately = false) {
    SetRoomPropertyValue(key, engine::NetValue(std::string(value)), updateImmediately);
  }
  void SetRoomPropertyValue(const std::string& key, const engine::NetValue& value,
                            bool updateImmediately = false) {
    properties_.SetRoomPropertyValue(key, value, updateImmediately);
  }
  // The master client reads back what it wrote last; others read the room's value. Nothing outside a
  // room (the read fails, and callers use their own copy).
  template <typename T>
  std::optional<T> TryGetRoomProperty(const std::string& key, const T& defaultValue) const {
    static_assert(engine::TRAVELS_IN_PROPERTIES<T>,
                  "room properties are bool, byte, int, float, text or vector");
    const engine::NetValue* v = properties_.FindRoomProperty(key);
    if (!v) {
      if (!net().InRoom()) return std::nullopt;
      return defaultValue;
    }
    if (auto typed = engine::FromNetValue<T>(*v, net().CustomTypes())) return *typed;
    properties_.LogWrongKind("room", key, *v);
    return defaultValue;
  }
  template <typename T>
  T GetRoomProperty(const std::string& key, const T& defaultValue) const {
    return TryGetRoomProperty<T>(key, defaultValue).value_or(defaultValue);
  }
  RoomState GetRoomState() const;

  // --- Player properties ---
  template <typename T>
  T GetRoomPlayerProperty(const std::string& key, const engine::NetworkPlayer& player,
                          const T& defaultValue) const {
    static_assert(engine::TRAVELS_IN_PROPERTIES<T>, "player properties are byte or text");
    const engine::NetValue* v = properties_.FindPlayerProperty(key, player);
    if (!v) return defaultValue;
    if (auto typed = engine::FromNetValue<T>(*v, net().CustomTypes())) return *typed;
    properties_.LogWrongKind("player", key, *v);
    return defaultValue;
  }
  // Known here at once, and sent to every member.
  template <typename T>
  void SetRoomPlayerProperty(const std::string& key, const engine::NetworkPlayer& player, const T& value) {
    static_assert(engine::TRAVELS_IN_PROPERTIES<T>, "player properties are byte or text");
    SetRoomPlayerPropertyValue(key, player.actorNumber, *engine::ToNetValue(value, net().CustomTypes()));
  }
  void SetRoomPlayerPropertyValue(const std::string& key, int32_t actor, const engine::NetValue& value) {
    properties_.SetRoomPlayerPropertyValue(key, actor, value);
  }

  // --- Ready states ---
  void SetPlayerState(PlayerState state);
  void TogglePlayerState();
  int CountPlayerWithState(PlayerState state) const;
  const engine::NetworkPlayer* GetPlayerById(const std::string& id) const;

  // --- Teams ---
  uint8_t GetTeam(const engine::NetworkPlayer& player) const;
  void SetTeam(const engine::NetworkPlayer& player, uint8_t team);
  void LeaveTeam(const engine::NetworkPlayer& player) { SetTeam(player, TEAM_NONE); }
  uint8_t GetBotTeam(int32_t viewId) const;
  void SetBotTeam(int32_t viewId, uint8_t team);
  void SetBotsTeams(const std::map<int32_t, uint8_t>& teams);
  std::map<int32_t, uint8_t> GetBotsTeams() const;
  // Players and live bots in team A and team B.
  void CountTeamPlayers(int& countA, int& countB) const;
  // "1003:1;1004:2;" and back; pieces that are not "id:team" are skipped.
  static std::string EncodeBotsTeams(const std::map<int32_t, uint8_t>& teams) {
    return RoomPropertyLayer::EncodeBotsTeams(teams);
  }
  static std::map<int32_t, uint8_t> DecodeBotsTeams(const std::string& text) {
    return RoomPropertyLayer::DecodeBotsTeams(text);
  }

  // --- Service events ---
  void OnConnectedToMaster() override;
  void OnDisconnected(engine::DisconnectCause cause) override;
  void OnRegionListReceived(const std::vector<engine::NetworkRegion>& regions) override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnRoomListUpdate(const std::vector<engine::NetworkRoomInfo>& rooms) override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(uint16_t code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(uint16_t code, const std::string& message) override;
  void OnJoinRandomFailed(uint16_t code, const std::string& message) override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const engine::NetworkPlayer& player) override;
  void OnPlayerLeftRoom(const engine::NetworkPlayer& player) override;
  void OnRoomPropertiesUpdate(const engine::NetTable& changed) override;
  void OnPlayerPropertiesUpdate(const engine::NetworkPlayer& player,
                                const engine::NetTable& changed) override;
  void OnMasterClientSwitched(const engine::NetworkPlayer& master) override;
  void OnOperationRefused(engine::NetworkOperation op, uint16_t code, const std::string& message,
                          int32_t subject) override;
  void OnReconnecting(engine::DisconnectCause cause) override;
  void OnRejoinedRoom() override;
  void OnRejoinFailed(uint16_t code, const std::string& message) override;
  void OnPlayerInactive(const engine::NetworkPlayer& player) override;
  void OnPlayerActive(const engine::NetworkPlayer& player) override;

 protected:
  friend class RoomConnection;
  friend class RoomPropertyLayer;
  friend class MatchStartHandshake;

  // The room properties written when this client has created a room.
  virtual engine::NetTable CreatedRoomProperties();
  void LogLine(const std::string& line) const;
  void LoadOfflineScene();
  void EndMatchMaking() { connection_.EndMatchMaking(); }
  void ClearRoomState();
  void CollectStartPoints() { handshake_.CollectStartPoints(); }
  double Now() const;

  RoomConnection& connection() { return connection_; }
  RoomPropertyLayer& roomProperties() { return properties_; }
  MatchStartHandshake& handshake() { return handshake_; }

 private:
  RoomConnection connection_{*this};
  RoomPropertyLayer properties_{*this};
  MatchStartHandshake handshake_{*this};
  engine::Ref<engine::NetworkView> networkView_;
  engine::Subscription sceneLoadedSubscription_;
};

}  // namespace game
