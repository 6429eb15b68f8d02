/*
 * Acts as the single entry point for online play: public calls and service events arrive here and
 * are passed to connection_, properties_ and handshake_, which share the manager's fields. The
 * usual path is connecting, creating or joining a room, then StartGame and the scene and spawn
 * handshake. Room settings are kept in fields and copied to the service when a room is created or
 * when the master client changes them. Most events are also raised on the shared object for the
 * rest of the game. Leaving or disconnecting resets the handshake, matchmaking and room tables, so
 * that nothing carries over into the next room.
 */
#include "game/network/SimpleNetworkManager.h"

#include <functional>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/Preferences.h"
#include "game/data/PlayerSave.h"
#include "game/network/NetworkViewExt.h"
#include "game/network/SimpleStartPoint.h"

namespace game {

namespace {

// Wraps the table in a NetValue to use its printing; needed only for the log lines.
std::string Text(const engine::NetTable& table) {
  return engine::NetValue(table).ToString();
}

}  // namespace

SimpleNetworkManager* SimpleNetworkManager::Singleton() {
  return engine::Instance<SimpleNetworkManager>();
}

SimpleNetworkManagerShared& SimpleNetworkManager::Shared(engine::World& world) {
  return world.Service<SimpleNetworkManagerShared>();
}

// Covers the settings; running state such as isMatchMaking, onlineSceneLoaded and roomData is not
// visited.
void SimpleNetworkManager::VisitFields(engine::FieldVisitor& v) {
  NetworkCallbacks::VisitFields(v);
  ARENA_FIELD(v, isLog);
  ARENA_FIELD(v, offlineScene);
  ARENA_FIELD(v, onlineScene);
  ARENA_FIELD(v, characterTemplate);
  ARENA_FIELD(v, saveSelectedRegionKey);
  ARENA_FIELD(v, masterAddress);
  ARENA_FIELD(v, masterPort);
  ARENA_FIELD(v, region);
  ARENA_FIELD(v, sendRate);
  ARENA_FIELD(v, maxConnections);
  ARENA_FIELD(v, matchMakingConnections);
  ARENA_FIELD(v, maxMatchMakingTime);
  ARENA_FIELD(v, updateRoomPropertyInterval);
  ARENA_FIELD(v, randomAlphaNumericName);
  ARENA_FIELD(v, alphaNumericNameLength);
  ARENA_FIELD(v, roomName);
  ARENA_FIELD(v, roomPassword);
}

// ---------------------------------------------------------------------------------------- lifecycle

void SimpleNetworkManager::Awake() {
  // A second instance stops here, before it could take the fixed view id or subscribe to scene
  // loads.
  if (!engine::ClaimSingleInstance(this)) return;
  engine::DontDestroyOnLoad(this);
  net().SetSendRate(sendRate);
  startPoints.clear();
  engine::NetworkView* view = GetComponent<engine::NetworkView>();
  if (!view) view = gameObject().AddComponent<engine::NetworkView>();
  // The id is a shared constant instead of an allocated one, so the manager's view has the same id
  // on each client and its RPCs find their counterpart.
  view->SetViewId(UNIQUE_VIEW_ID);
  networkView_ = view;
  sceneLoadedSubscription_ =
      world().sceneLoaded.Subscribe([this](const std::string& scene) { handshake_.OnSceneLoaded(scene); });
}

void SimpleNetworkManager::OnDestroy() {
  NetworkCallbacks::OnDestroy();
  // The handler captures this, so it must not outlive the component.
  sceneLoadedSubscription_.Unsubscribe();
}

void SimpleNetworkManager::OnApplicationQuit() {
  // Set before Disconnect, because OnLeftLobby, OnLeftRoom and OnDisconnected test it and return;
  // otherwise quitting would start loading the offline scene.
  isQuitting = true;
  // A game that just ends reads to its room as a dropped link: the others would keep its slot and its
  // character for the rejoin grace, waiting for somebody who is not coming back. Say goodbye instead.
  engine::NetworkService& c = net();
  if (c.IsConnected() && !c.OfflineMode()) c.Disconnect();
}

// Unscaled time keeps the property interval running when the game's time scale is slowed or set to
// zero.
double SimpleNetworkManager::Now() const {
  return world().time().unscaledTime();
}

void SimpleNetworkManager::LogLine(const std::string& line) const {
  if (isLog) engine::Log::Info("{}", line);
}

void SimpleNetworkManager::Update() {
  connection_.CheckMatchMakingTime();
  properties_.SendQueued();
  handshake_.Update();
}

// A paused application may stop running frames, so a master client hands its role to another
// member while it still can. Resuming does not take the role back.
void SimpleNetworkManager::OnApplicationPause(bool paused) {
  if (!paused) return;
  engine::NetworkService& c = net();
  if (!c.IsConnectedAndReady() || !c.InRoom() || !c.IsMasterClient()) return;
  const engine::NetworkRoom* room = c.CurrentRoom();
  if (room->PlayerCount() >= 2) {
    // The next member after the master client in the room's order, wrapping around.
    auto next = room->players.upper_bound(room->masterClientActor);
    // With members 1, 3 and 5, master 3 hands over to 5, while for master 5 upper_bound gives the
    // end and the role goes to 1. The check for two members ensures that the result is not the
    // master itself.
    if (next == room->players.end()) next = room->players.begin();
    c.SetMasterClient(next->first);
  }
  // Pushes the handover out now, since the next frame may not come before the application is
  // suspended.
  c.SendOutgoingCommands();
}

// --------------------------------------------------------------------------------------- connection

void SimpleNetworkManager::ConnectToBestCloudServer() {
  connection_.ConnectToBestCloudServer();
}

void SimpleNetworkManager::ConnectToRegion() {
  connection_.ConnectToRegion();
}

void SimpleNetworkManager::ConnectToSavedCloudServer() {
  connection_.ConnectToSavedCloudServer();
}

void SimpleNetworkManager::ConnectToMaster() {
  connection_.ConnectToMaster();
}

void SimpleNetworkManager::PlayOffline() {
  // The ranking, the kill feed and the name over the character would otherwise read blank.
  engine::NetworkService& service = net();
  if (service.Nickname().empty()) service.SetNickname(PlayerSave::GetPlayerName());
  // Reached with an empty nickname only if the saved name was empty too. Both steps come before
  // the offline game starts, so it begins with a name.
  if (service.Nickname().empty()) service.SetNickname(OFFLINE_PLAYER_NAME);
  connection_.PlayOffline();
}

void SimpleNetworkManager::Disconnect() {
  connection_.Disconnect();
}

// -------------------------------------------------------------------------------------------- rooms

std::string SimpleNetworkManager::GenerateName() {
  if (!randomAlphaNumericName) return {};
  // A seed repeats a run, so two clients started with the same one would draw the same name and the
  // second room would be refused: each digit is turned by one of this connection's own (its user id).
  // The draws from the random source stay as they were, so the seed still repeats the matches.
  size_t own = std::hash<std::string>{}(net().UserId());
  std::string name;
  // Each digit is the drawn number plus the turn, modulo 9, so the name uses 0 to 8. With own at
  // 20 the turn is 2, and a drawn 7 gives (7 + 2) % 9, the digit 0; a client whose own is 21 gets
  // 1 from the same draw.
  for (int i = 0; i < alphaNumericNameLength; ++i) {
    const int drawn = world().random().Range(0, 9);
    name += static_cast<char>('0' + (drawn + static_cast<int>(own % 9)) % 9);
    own = own / 9 + (own % 9) * 0x9E3779B9u;  // the next digit's turn, never running dry
  }
  return name;
}

std::vector<std::string> SimpleNetworkManager::GetCustomRoomPropertiesForLobby() const {
  // CanAddRoom reads seven of these keys from a listed room; the bots' teams reach its caller only
  // through fullProperties. A new key that CanAddRoom needs belongs here as well.
  return {CUSTOM_ROOM_ROOM_NAME,  CUSTOM_ROOM_ROOM_PASSWORD, CUSTOM_ROOM_PLAYER_ID, CUSTOM_ROOM_PLAYER_NAME,
          CUSTOM_ROOM_SCENE_NAME, CUSTOM_ROOM_MATCH_MAKE,    CUSTOM_ROOM_STATE,     CUSTOM_ROOM_BOTS_TEAMS};
}

void SimpleNetworkManager::CreateRoom() {
  // Differs from CreateWaitingRoom only in the first argument, which asks for the game to start
  // once the room exists; see OnCreatedRoom.
  connection_.CreateRoomWith(true, "Cannot create room, match making started");
}

void SimpleNetworkManager::CreateWaitingRoom() {
  connection_.CreateRoomWith(false, "Cannot create waiting room, match making started");
}

void SimpleNetworkManager::JoinRoom(const std::string& serviceRoomName, const std::string& password) {
  connection_.JoinRoom(serviceRoomName, password);
}

void SimpleNetworkManager::JoinRandomRoom(const engine::NetTable& filter) {
  connection_.JoinRandomRoom(filter);
}

void SimpleNetworkManager::StartMatchMaking(const engine::NetTable& filters) {
  connection_.StartMatchMaking(filters);
}

void SimpleNetworkManager::StopMatchMaking() {
  // Matchmaking is ended by leaving its room: EndMatchMaking then runs from OnLeftRoom.
  LeaveRoom();
}

void SimpleNetworkManager::LeaveRoom() {
  connection_.LeaveRoom();
}

void SimpleNetworkManager::StartGame() {
  handshake_.StartGame();
}

void SimpleNetworkManager::SetRoomName(const std::string& name) {
  // The field changes in any case and serves the next room created here; a room already running is
  // changed only by its master client. The setters below follow the same rule.
  roomName = name;
  if (net().InRoom() && net().IsMasterClient()) SetRoomProperty(CUSTOM_ROOM_ROOM_NAME, roomName);
}

void SimpleNetworkManager::SetRoomPassword(const std::string& password) {
  roomPassword = password;
  if (net().InRoom() && net().IsMasterClient()) {
    // The password itself goes only to the service. The room property, which the lobby can list,
    // carries just a marker, so others see that a password is needed but not which one.
    net().SetRoomPassword(roomPassword);
    SetRoomProperty(CUSTOM_ROOM_ROOM_PASSWORD, roomPassword.empty() ? "" : ROOM_PASSWORD_MARKER);
  }
}

void SimpleNetworkManager::SetMaxConnections(uint8_t count) {
  maxConnections = count;
  // The limit is a setting of the service's room, not a custom property, so it does not pass
  // through the property queue.
  if (net().InRoom() && net().IsMasterClient()) net().SetMaxPlayers(maxConnections);
}

void SimpleNetworkManager::SetRoomOnlineScene(const std::string& sceneName) {
  onlineScene.sceneName = sceneName;
  if (net().InRoom() && net().IsMasterClient()) SetRoomProperty(CUSTOM_ROOM_SCENE_NAME, sceneName);
}

bool SimpleNetworkManager::CanAddRoom(const engine::NetworkRoomInfo& room, NetworkDiscoveryData& data) {
  // Reset first, so a caller that gets false is not left with the previous room's data.
  data = NetworkDiscoveryData();
  const engine::NetTable& p = room.properties;
  if (p.empty()) return false;
  // Matchmaking rooms are kept out of the list; they are meant to be joined through matchmaking.
  if (engine::TableGet(p, CUSTOM_ROOM_MATCH_MAKE).AsBool()) return false;
  // Two different names: room.name is the service's name for the room, while roomName is the title
  // its creator chose.
  data.name = room.name;
  data.roomName = engine::TableGet(p, CUSTOM_ROOM_ROOM_NAME).AsString();
  data.roomPassword = engine::TableGet(p, CUSTOM_ROOM_ROOM_PASSWORD).AsString();
  data.playerId = engine::TableGet(p, CUSTOM_ROOM_PLAYER_ID).AsString();
  data.playerName = engine::TableGet(p, CUSTOM_ROOM_PLAYER_NAME).AsString();
  data.sceneName = engine::TableGet(p, CUSTOM_ROOM_SCENE_NAME).AsString();
  data.state = engine::TableGet(p, CUSTOM_ROOM_STATE).AsByte();
  data.numPlayers = room.playerCount;
  data.maxPlayers = room.maxPlayers;
  data.fullProperties = p;
  return true;
}

bool SimpleNetworkManager::RandomStartPoint(engine::Vec3& position, engine::Quat& rotation) {
  return handshake_.RandomStartPoint(position, rotation);
}

// ---------------------------------------------------------------------------------- match handshake

void SimpleNetworkManager::OnOnlineSceneChanged() {
  // Stays set until OnLeftRoom or OnDisconnected clears it.
  onlineSceneLoaded = true;
}

void SimpleNetworkManager::RpcPlayerSceneChanged(std::string id) {
  // Runs when a client reports that its scene has changed; id says which client. The answer comes
  // back as RpcAddPlayer, which leads to the character's spawn.
  handshake_.AnswerSceneChanged(id);
}

void SimpleNetworkManager::RpcAddPlayer() {
  handshake_.SpawnCharacter();
}

void SimpleNetworkManager::ReceiveAddPlayer() {
  // Incoming RpcAddPlayer calls land here, by the registration at the end, so that they are
  // checked before RpcAddPlayer spawns the character.
  handshake_.ReceiveAddPlayer();
}

// ------------------------------------------------------------------ room properties, states, teams

RoomState SimpleNetworkManager::GetRoomState() const {
  // Tested before the room, so offline play counts as Playing whatever the service says about
  // rooms. Online, no room or no state property means Waiting.
  if (net().OfflineMode()) return RoomState::Playing;
  if (!net().InRoom()) return RoomState::Waiting;
  return static_cast<RoomState>(
      GetRoomProperty<uint8_t>(CUSTOM_ROOM_STATE, static_cast<uint8_t>(RoomState::Waiting)));
}

void SimpleNetworkManager::SetPlayerState(PlayerState state) {
  properties_.SetPlayerState(static_cast<uint8_t>(state));
}

void SimpleNetworkManager::TogglePlayerState() {
  properties_.TogglePlayerState();
}

int SimpleNetworkManager::CountPlayerWithState(PlayerState state) const {
  return properties_.CountPlayerWithState(static_cast<uint8_t>(state));
}

const engine::NetworkPlayer* SimpleNetworkManager::GetPlayerById(const std::string& id) const {
  return properties_.GetPlayerById(id);
}

uint8_t SimpleNetworkManager::GetTeam(const engine::NetworkPlayer& player) const {
  return GetRoomPlayerProperty<uint8_t>(CUSTOM_PLAYER_TEAM, player, TEAM_NONE);
}

void SimpleNetworkManager::SetTeam(const engine::NetworkPlayer& player, uint8_t team) {
  SetRoomPlayerProperty(CUSTOM_PLAYER_TEAM, player, team);
}

uint8_t SimpleNetworkManager::GetBotTeam(int32_t viewId) const {
  // Uses the local map, which OnRoomPropertiesUpdate refreshes; an unknown bot has TEAM_NONE.
  auto it = botsTeams.find(viewId);
  return it == botsTeams.end() ? TEAM_NONE : it->second;
}

void SimpleNetworkManager::SetBotTeam(int32_t viewId, uint8_t team) {
  // One property holds the teams of all bots, so a single change rewrites the whole text: with
  // 1003 on team 1, adding 1004 on team 2 sends "1003:1;1004:2;".
  botsTeams[viewId] = team;
  SetBotsTeams(botsTeams);
}

void SimpleNetworkManager::SetBotsTeams(const std::map<int32_t, uint8_t>& teams) {
  SetRoomProperty(CUSTOM_ROOM_BOTS_TEAMS, EncodeBotsTeams(teams));
}

std::map<int32_t, uint8_t> SimpleNetworkManager::GetBotsTeams() const {
  return DecodeBotsTeams(GetRoomProperty<std::string>(CUSTOM_ROOM_BOTS_TEAMS, ""));
}

void SimpleNetworkManager::CountTeamPlayers(int& countA, int& countB) const {
  properties_.CountTeamPlayers(countA, countB);
}

// ----------------------------------------------------------------------------------- service events

void SimpleNetworkManager::ClearRoomState() {
  // Queued writes have to go as well: left in roomData, they would be sent to the next room where
  // this client is master.
  roomData.clear();
  botsTeams.clear();
  shared().rooms.clear();
  properties_.Clear();
}

void SimpleNetworkManager::LoadOfflineScene() {
  const std::string& scene = offlineScene.sceneName;
  // An empty name means no scene change, and a scene that is already active is not loaded again.
  if (!scene.empty() && world().activeScene() != scene) world().LoadScene(scene);
}

void SimpleNetworkManager::OnConnectedToMaster() {
  connection_.OnConnectedToMaster();
}

void SimpleNetworkManager::OnRegionListReceived(const std::vector<engine::NetworkRegion>& regions) {
  connection_.OnRegionListReceived(regions);
}

void SimpleNetworkManager::OnJoinedLobby() {
  LogLine("OnJoinedLobby");
  shared().onJoinedLobby.Raise();
}

void SimpleNetworkManager::OnLeftLobby() {
  if (isQuitting) return;
  ClearRoomState();
}

void SimpleNetworkManager::OnRoomListUpdate(const std::vector<engine::NetworkRoomInfo>& rooms) {
  connection_.OnRoomListUpdate(rooms);
}

engine::NetTable SimpleNetworkManager::CreatedRoomProperties() {
  const engine::NetworkPlayer* local = net().LocalPlayer();
  engine::NetTable props;
  props[CUSTOM_ROOM_ROOM_NAME] = engine::NetValue(roomName);
  props[CUSTOM_ROOM_ROOM_PASSWORD] = engine::NetValue(roomPassword.empty() ? "" : ROOM_PASSWORD_MARKER);
  // Without a local player the id and name are written empty instead of dereferencing null.
  props[CUSTOM_ROOM_PLAYER_ID] = engine::NetValue(local ? local->userId : std::string());
  props[CUSTOM_ROOM_PLAYER_NAME] = engine::NetValue(local ? local->nickname : std::string());
  props[CUSTOM_ROOM_SCENE_NAME] = engine::NetValue(onlineScene.sceneName);
  props[CUSTOM_ROOM_MATCH_MAKE] = engine::NetValue(false);
  props[CUSTOM_ROOM_STATE] = engine::NetValue(static_cast<uint8_t>(RoomState::Waiting));
  return props;
}

void SimpleNetworkManager::OnCreatedRoom() {
  LogLine("OnCreatedRoom");
  // Sent before StartGame, so the initial Waiting state cannot overwrite anything that starting
  // the game writes.
  net().SetRoomProperties(CreatedRoomProperties());
  if (startGameOnRoomCreated) StartGame();
}

void SimpleNetworkManager::OnCreateRoomFailed(uint16_t code, const std::string& message) {
  LogLine("OnCreateRoomFailed " + std::to_string(code) + " " + message);
  shared().onRoomConnectError.Raise(code, message);
  // The failed room may have been one that matchmaking tried to open, so the search ends here too.
  EndMatchMaking();
}

void SimpleNetworkManager::OnJoinedRoom() {
  LogLine("OnJoinedRoom");
  // An offline room has no other members, so it needs neither a ready state nor the joined event.
  if (net().OfflineMode()) return;
  engine::NetworkService& c = net();
  // The first member of a matchmaking room writes the search filters on it, so that searches with
  // the same filters can match it.
  if (c.IsMasterClient() && isMatchMaking) c.SetRoomProperties(tempMatchMakingFilters);
  if (const engine::NetworkPlayer* local = c.LocalPlayer()) {
    // Resets the member on each join, so a Ready from an earlier room does not count in this one.
    SetRoomPlayerProperty(CUSTOM_PLAYER_STATE, *local, static_cast<uint8_t>(PlayerState::NotReady));
  }
  // Held back during matchmaking, so listeners do not treat the search's room as one the player
  // chose to join.
  if (!isMatchMaking) shared().onJoinedRoom.Raise();
}

void SimpleNetworkManager::OnJoinRoomFailed(uint16_t code, const std::string& message) {
  LogLine("OnJoinRoomFailed " + std::to_string(code) + " " + message);
  shared().onRoomConnectError.Raise(code, message);
  // A wrong password raises both events: the general error above and then this specific one.
  if (code == engine::RoomErrorCode(engine::NetworkRoomError::WrongPassword))
    shared().onWrongRoomPassword.Raise();
}

void SimpleNetworkManager::OnJoinRandomFailed(uint16_t code, const std::string& message) {
  connection_.OnJoinRandomFailed(code, message);
}

void SimpleNetworkManager::OnLeftRoom() {
  if (isQuitting) return;
  LogLine("OnLeftRoom");
  onlineSceneLoaded = false;
  // Forgotten before the offline scene is loaded, because that load also reaches handshake_
  // through the sceneLoaded subscription.
  handshake_.Forget();
  LoadOfflineScene();
  // Raised before ClearRoomState, so listeners still find the tables of the room that was left.
  shared().onLeftRoom.Raise();
  EndMatchMaking();
  ClearRoomState();
}

void SimpleNetworkManager::OnDisconnected(engine::DisconnectCause cause) {
  if (isQuitting) return;
  onlineSceneLoaded = false;
  handshake_.Forget();
  LoadOfflineScene();
  EndMatchMaking();
  ClearRoomState();
  // Comes last, after the room's data is gone: connection_ may go on to the second leg of a
  // chosen-region connection, which should start from cleared tables.
  connection_.OnDisconnected(cause);
}

void SimpleNetworkManager::OnPlayerEnteredRoom(const engine::NetworkPlayer& player) {
  LogLine("OnPlayerEnteredRoom");
  shared().onPlayerConnected.Raise(player);
  connection_.OnPlayerEnteredRoom();
}

void SimpleNetworkManager::OnPlayerLeftRoom(const engine::NetworkPlayer& player) {
  LogLine("OnPlayerLeftRoom " + player.nickname);
  // Done before the event, so listeners no longer read values this client had assumed for the
  // departed member.
  properties_.ForgetMember(player.actorNumber);
  shared().onPlayerDisconnected.Raise(player);
}

void SimpleNetworkManager::OnPlayerPropertiesUpdate(const engine::NetworkPlayer& player,
                                                    const engine::NetTable& changed) {
  LogLine("OnPlayerPropertiesUpdate " + player.nickname + " " + Text(changed));
  // Settles the pending writes first; a listener that reads the property then gets the service's
  // value if no newer write is waiting.
  properties_.OnPlayerPropertiesUpdate(player, changed);
  shared().onPlayerPropertiesChanged.Raise(player, changed);
}

void SimpleNetworkManager::OnRoomPropertiesUpdate(const engine::NetTable& changed) {
  LogLine("OnRoomPropertiesUpdate " + Text(changed));
  shared().onCustomRoomPropertiesChanged.Raise(changed);
  // Rebuilt on any room change, whichever key it was, so clients that did not assign the bots
  // follow the one that did.
  botsTeams = GetBotsTeams();
}

void SimpleNetworkManager::OnMasterClientSwitched(const engine::NetworkPlayer& master) {
  // The listed owner follows the master client, so the lobby does not keep showing a host who has
  // left or handed over.
  SetRoomProperty(CUSTOM_ROOM_PLAYER_ID, master.userId);
  SetRoomProperty(CUSTOM_ROOM_PLAYER_NAME, master.nickname);
  // A request the old master did not answer went with it.
  handshake_.AskAgain("the master client changed");
  shared().onMasterClientSwitched.Raise(master);
}

void SimpleNetworkManager::OnOperationRefused(engine::NetworkOperation operation, uint16_t,
                                              const std::string&, int32_t subject) {
  // The code and message are not used: the operation and the member it concerned are enough to
  // drop the unconfirmed writes.
  properties_.OnOperationRefused(operation, subject);
}

void SimpleNetworkManager::OnReconnecting(engine::DisconnectCause cause) {
  connection_.OnReconnecting(cause);
}

void SimpleNetworkManager::OnRejoinedRoom() {
  // The connection state is restored first, so the repeated request is made from a connected
  // state.
  connection_.OnRejoinedRoom();
  // A request or its answer may have been on the connection that dropped.
  handshake_.AskAgain("rejoined the room");
}

void SimpleNetworkManager::OnRejoinFailed(uint16_t code, const std::string& message) {
  connection_.OnRejoinFailed(code, message);
}

void SimpleNetworkManager::OnPlayerInactive(const engine::NetworkPlayer& player) {
  // The member still holds its slot and may return, so nothing is forgotten about it here, unlike
  // in OnPlayerLeftRoom.
  LogLine("OnPlayerInactive " + player.nickname);
  shared().onPlayerInactive.Raise(player);
}

void SimpleNetworkManager::OnPlayerActive(const engine::NetworkPlayer& player) {
  LogLine("OnPlayerActive " + player.nickname);
  const engine::NetworkRoom* room = net().CurrentRoom();
  // Only the master client answers handshake requests, so the return of another member gives no
  // reason to repeat one.
  if (room && player.actorNumber == room->masterClientActor) handshake_.AskAgain("the master client is back");
  shared().onPlayerActive.Raise(player);
}

ARENA_REGISTER_COMPONENT(SimpleNetworkManager);
// The master's answer travels under the hook's name, and is checked before the hook runs.
static const engine::detail::RpcRegistrar arenaRpcRegistrar_SimpleNetworkManager_ReceiveAddPlayer(
    engine::detail::MakeRpcHandler<SimpleNetworkManager>("RpcAddPlayer",
                                                         &SimpleNetworkManager::ReceiveAddPlayer));
// Bound to the method of the same name, unlike RpcAddPlayer, whose name is bound to
// ReceiveAddPlayer. Callers address RPCs by these names, so renaming one changes what clients
// exchange.
ARENA_REGISTER_RPC(SimpleNetworkManager, RpcPlayerSceneChanged);

}  // namespace game
