#include "game/network/SimpleNetworkManager.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <charconv>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/Preferences.h"
#include "game/network/NetworkViewExt.h"
#include "game/network/SimpleStartPoint.h"

namespace game {

namespace {

std::string NewGuid() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

// A region reported as "eu/*" is remembered as "eu".
std::string TrimRegion(std::string code) {
  while (!code.empty() && (code.back() == '/' || code.back() == '*')) code.pop_back();
  return code;
}

std::string Text(const engine::NetTable& table) {
  return engine::NetValue(table).ToString();
}

template <typename T>
bool ParseDecimal(std::string_view text, T& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

SimpleNetworkManager* SimpleNetworkManager::Singleton() {
  return engine::Instance<SimpleNetworkManager>();
}

SimpleNetworkManagerShared& SimpleNetworkManager::Shared(engine::World& world) {
  return world.Service<SimpleNetworkManagerShared>();
}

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
  if (!engine::ClaimSingleInstance(this)) return;
  engine::DontDestroyOnLoad(this);
  net().SetSendRate(sendRate);
  StartPoints.clear();
  engine::NetworkView* view = GetComponent<engine::NetworkView>();
  if (!view) view = gameObject().AddComponent<engine::NetworkView>();
  view->SetViewId(UNIQUE_VIEW_ID);
  networkView_ = view;
  sceneLoadedSubscription_ =
      world().sceneLoaded.Subscribe([this](const std::string& scene) { OnSceneLoaded(scene); });
}

void SimpleNetworkManager::OnDestroy() {
  NetworkCallbacks::OnDestroy();
  sceneLoadedSubscription_.Unsubscribe();
}

void SimpleNetworkManager::OnApplicationQuit() {
  isQuitting = true;
}

double SimpleNetworkManager::Now() const {
  return world().time().unscaledTime();
}

void SimpleNetworkManager::LogLine(const std::string& line) const {
  if (isLog) engine::Log::Info("{}", line);
}

void SimpleNetworkManager::Update() {
  if (isMatchMaking && maxMatchMakingTime > 0 && Now() - startMatchMakingTime >= maxMatchMakingTime)
    StartGame();
  SendQueuedRoomProperties();
}

void SimpleNetworkManager::OnApplicationPause(bool paused) {
  if (!paused) return;
  engine::NetworkService& c = net();
  if (!c.IsConnectedAndReady() || !c.InRoom() || !c.IsMasterClient()) return;
  const engine::NetworkRoom* room = c.CurrentRoom();
  if (room->PlayerCount() >= 2) {
    // The next member after the master client in the room's order, wrapping around.
    auto next = room->players.upper_bound(room->masterClientActor);
    if (next == room->players.end()) next = room->players.begin();
    c.SetMasterClient(next->first);
  }
  c.SendOutgoingCommands();
}

// --------------------------------------------------------------------------------------- connection

void SimpleNetworkManager::PrepareOnlineConnection(uint16_t protocol) {
  net().SetProtocolVersion(protocol);
  net().automaticallySyncScene = true;
  if (net().OfflineMode()) net().SetOfflineMode(false);
}

void SimpleNetworkManager::ConnectToBestCloudServer() {
  isConnectOffline = false;
  selfHosted_ = false;
  net().ForgetBestRegion();
  PrepareOnlineConnection(engine::NETWORK_PROTOCOL_VERSION);
  net().ConnectToBestRegion();
  isConnectingToBestRegion = true;
  shared().onConnectingToMaster.Raise();
}

void SimpleNetworkManager::ConnectToRegion() {
  LogLine("Connecting to region " + region);
  if (isConnectedToBestRegion) {
    selfHosted_ = false;
    PrepareOnlineConnection(engine::NETWORK_PROTOCOL_VERSION);
    net().ConnectToRegion(region);
    return;
  }
  // The chosen region is reached through a first connection to the best one.
  ConnectToBestCloudServer();
  isConnectingToSelectedRegion = true;
}

void SimpleNetworkManager::ConnectToSavedCloudServer() {
  region = world().Service<engine::Preferences>().GetString(saveSelectedRegionKey, "");
  if (region.empty()) {
    ConnectToBestCloudServer();
  } else {
    ConnectToRegion();
  }
}

void SimpleNetworkManager::ConnectToMaster() {
  isConnectOffline = false;
  selfHosted_ = true;
  net().SetUserId(NewGuid());
  // A self-hosted master speaks the older protocol.
  PrepareOnlineConnection(engine::NETWORK_LEGACY_PROTOCOL_VERSION);
  net().ConnectToMaster(masterAddress, static_cast<uint16_t>(masterPort));
  shared().onConnectingToMaster.Raise();
}

void SimpleNetworkManager::PlayOffline() {
  isConnectOffline = true;
  net().SetProtocolVersion(engine::NETWORK_PROTOCOL_VERSION);
  net().automaticallySyncScene = true;
  shared().onJoinedLobby.Raise();
}

void SimpleNetworkManager::Disconnect() {
  // Offline play that never started has no connection to lose.
  if (isConnectOffline && !net().OfflineMode()) shared().onDisconnected.Raise();
  if (net().State() != engine::NetworkClientState::Disconnected) net().Disconnect();
}

// -------------------------------------------------------------------------------------------- rooms

std::string SimpleNetworkManager::GenerateName() {
  if (!randomAlphaNumericName) return {};
  std::string name;
  for (int i = 0; i < alphaNumericNameLength; ++i)
    name += static_cast<char>('0' + world().random().Range(0, 9));
  return name;
}

std::vector<std::string> SimpleNetworkManager::GetCustomRoomPropertiesForLobby() const {
  return {CUSTOM_ROOM_ROOM_NAME,  CUSTOM_ROOM_ROOM_PASSWORD, CUSTOM_ROOM_PLAYER_ID, CUSTOM_ROOM_PLAYER_NAME,
          CUSTOM_ROOM_SCENE_NAME, CUSTOM_ROOM_MATCH_MAKE,    CUSTOM_ROOM_STATE,     CUSTOM_ROOM_BOTS_TEAMS};
}

void SimpleNetworkManager::CreateServiceRoom() {
  engine::NetworkRoomOptions options;
  options.maxPlayers = maxConnections;
  options.lobbyKeys = GetCustomRoomPropertiesForLobby();
  options.publishUserId = true;
  // The server checks the password on every join by name; random joins never enter such a room.
  options.password = roomPassword;
  if (!net().CreateRoom(GenerateName(), options)) {
    engine::Log::Error("[SimpleNetworkManager] cannot create a room now (state {})",
                       engine::ClientStateName(net().State()));
  }
}

void SimpleNetworkManager::StartOfflineGame() {
  net().SetOfflineMode(true);
  // The offline room exists at once, so the game can start in the same call.
  if (net().OfflineMode() && !net().InRoom()) net().JoinRandomRoom();
  StartGame();
}

void SimpleNetworkManager::CreateRoomWith(bool startGame, const char* refusal) {
  if (isMatchMaking) {
    LogLine(refusal);
    return;
  }
  if (isConnectOffline) {
    startGameOnRoomCreated = false;
    StartOfflineGame();
    return;
  }
  CreateServiceRoom();
  startGameOnRoomCreated = startGame;
  isMatchMaking = false;
}

void SimpleNetworkManager::CreateRoom() {
  CreateRoomWith(true, "Cannot create room, match making started");
}

void SimpleNetworkManager::CreateWaitingRoom() {
  CreateRoomWith(false, "Cannot create waiting room, match making started");
}

void SimpleNetworkManager::JoinRoom(const std::string& serviceRoomName, const std::string& password) {
  net().JoinRoom(serviceRoomName, password);
  shared().onJoiningRoom.Raise();
}

void SimpleNetworkManager::JoinRandomRoom(const engine::NetTable& filter) {
  engine::NetTable expected = filter;
  // A random join never lands in a matchmaking room.
  expected[CUSTOM_ROOM_MATCH_MAKE] = engine::NetValue(false);
  net().JoinRandomRoom(expected, 0);
  shared().onJoiningRoom.Raise();
}

void SimpleNetworkManager::StartMatchMaking(const engine::NetTable& filters) {
  if (isMatchMaking) {
    LogLine("Cannot start match making, match making started");
    return;
  }
  if (isConnectOffline) {
    StartOfflineGame();
    return;
  }
  startGameOnRoomCreated = false;
  isMatchMaking = true;
  engine::NetTable expected = filters;
  expected[CUSTOM_ROOM_MATCH_MAKE] = engine::NetValue(true);
  net().JoinRandomRoom(expected, 0);
  tempMatchMakingFilters = expected;
  startMatchMakingTime = Now();
  shared().onMatchMakingStarted.Raise();
}

void SimpleNetworkManager::StopMatchMaking() {
  LeaveRoom();
}

void SimpleNetworkManager::LeaveRoom() {
  if (isConnectOffline) {
    Disconnect();
    return;
  }
  net().LeaveRoom();
}

void SimpleNetworkManager::StartGame() {
  engine::NetworkService& c = net();
  if (!c.InRoom()) {
    engine::Log::Error("Player not joined room, cannot start game");
    return;
  }
  if (!c.IsMasterClient()) {
    engine::Log::Error("Player is not master client, cannot start game");
    return;
  }
  if (isMatchMaking) {
    if (maxMatchMakingTime > 0 && Now() - startMatchMakingTime >= maxMatchMakingTime) {
      isMatchMaking = false;
      StartRoutine(LoadOnlineSceneRoutine());
      return;
    }
    if (c.CurrentRoom()->PlayerCount() < matchMakingConnections) {
      engine::Log::Error("Player is not enough to start game");
      return;
    }
  }
  isMatchMaking = false;
  StartRoutine(LoadOnlineSceneRoutine());
}

engine::Routine SimpleNetworkManager::LoadOnlineSceneRoutine() {
  if (!net().LoadLevel(onlineScene.sceneName)) co_return;
  while (net().LevelLoadingProgress() < 1.f) co_await engine::NextFrame();
  SetRoomProperty(CUSTOM_ROOM_STATE, static_cast<uint8_t>(RoomState::Playing));
  CollectStartPoints();
}

void SimpleNetworkManager::CollectStartPoints() {
  StartPoints.clear();
  for (SimpleStartPoint* p : world().FindObjectsOfType<SimpleStartPoint>()) StartPoints.emplace_back(p);
}

void SimpleNetworkManager::SetRoomName(const std::string& name) {
  roomName = name;
  if (net().InRoom() && net().IsMasterClient()) SetRoomProperty(CUSTOM_ROOM_ROOM_NAME, roomName);
}

void SimpleNetworkManager::SetRoomPassword(const std::string& password) {
  roomPassword = password;
  if (net().InRoom() && net().IsMasterClient()) {
    net().SetRoomPassword(roomPassword);
    SetRoomProperty(CUSTOM_ROOM_ROOM_PASSWORD, roomPassword.empty() ? "" : ROOM_PASSWORD_MARKER);
  }
}

void SimpleNetworkManager::SetMaxConnections(uint8_t count) {
  maxConnections = count;
  if (net().InRoom() && net().IsMasterClient()) net().SetMaxPlayers(maxConnections);
}

void SimpleNetworkManager::SetRoomOnlineScene(const std::string& sceneName) {
  onlineScene.sceneName = sceneName;
  if (net().InRoom() && net().IsMasterClient()) SetRoomProperty(CUSTOM_ROOM_SCENE_NAME, sceneName);
}

bool SimpleNetworkManager::CanAddRoom(const engine::NetworkRoomInfo& room, NetworkDiscoveryData& data) {
  data = NetworkDiscoveryData();
  const engine::NetTable& p = room.properties;
  if (p.empty()) return false;
  if (engine::TableGet(p, CUSTOM_ROOM_MATCH_MAKE).AsBool()) return false;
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
  std::vector<SimpleStartPoint*> points;
  for (auto& ref : StartPoints) {
    if (ref) points.push_back(ref.Get());
  }
  if (points.empty()) {
    position = engine::Vec3(0, 0, 0);
    rotation = engine::Quat(1, 0, 0, 0);
    return false;
  }
  SimpleStartPoint* p =
      points[static_cast<size_t>(world().random().Range(0, static_cast<int>(points.size())))];
  position = p->position();
  rotation = p->rotation();
  return true;
}

// ---------------------------------------------------------------------------------- match handshake

void SimpleNetworkManager::OnSceneLoaded(const std::string& scene) {
  LogLine("OnSceneLoaded " + scene);
  StartRoutine(SceneLoadedRoutine(scene));
}

engine::Routine SimpleNetworkManager::SceneLoadedRoutine(std::string scene) {
  while (!net().IsMessageQueueRunning()) co_await engine::NextFrame();
  if (offlineScene.sceneName != onlineScene.sceneName && scene == offlineScene.sceneName) co_return;
  if (!net().InRoom()) co_return;
  isMatchMaking = false;
  // Every member spawns at the scene's start points, not only the master client that loaded it.
  CollectStartPoints();
  OnOnlineSceneChanged();
  const engine::NetworkPlayer* local = net().LocalPlayer();
  MasterRPC(networkView(), &SimpleNetworkManager::RpcPlayerSceneChanged,
            local ? local->userId : std::string());
}

void SimpleNetworkManager::OnOnlineSceneChanged() {
  onlineSceneLoaded = true;
}

void SimpleNetworkManager::RpcPlayerSceneChanged(std::string id) {
  if (!net().IsMasterClient()) return;
  // A member asks for its own character only: the id must be the sender's own.
  const engine::NetworkPlayer* sender = net().CurrentSender();
  if (!sender || sender->userId != id) {
    engine::Log::Warning(
        "[SimpleNetworkManager] RpcPlayerSceneChanged(\"{}\") from actor {} ignored: not its own user id", id,
        net().CurrentCall() ? net().CurrentCall()->senderActor : 0);
    return;
  }
  const engine::NetworkPlayer* player = GetPlayerById(id);
  if (player) TargetRPC(networkView(), &SimpleNetworkManager::RpcAddPlayer, *player);
}

void SimpleNetworkManager::RpcAddPlayer() {
  if (characterTemplate.empty()) return;
  engine::Vec3 position;
  engine::Quat rotation;
  RandomStartPoint(position, rotation);
  net().Instantiate(characterTemplate.name(), position, rotation);
}

// ---------------------------------------------------------------------------------- room properties

void SimpleNetworkManager::SetRoomPropertyValue(const std::string& key, const engine::NetValue& value,
                                                bool updateImmediately) {
  RoomData& entry = roomData[key];
  entry.Data = value;
  entry.SetDataTime = Now();
  entry.HasUpdate = true;
  if (updateImmediately && net().InRoom() && net().IsMasterClient()) {
    entry.HasUpdate = false;
    net().SetRoomProperties({{key, value}});
  }
}

void SimpleNetworkManager::SendQueuedRoomProperties() {
  if (!net().InRoom() || !net().IsMasterClient()) return;
  const double now = Now();
  engine::NetTable batch;
  for (auto& [key, entry] : roomData) {
    // A little slack for the clock's sums of frame steps; a wait is never shortened by a frame.
    if (entry.HasUpdate && now - entry.SetDataTime + 1e-6 >= updateRoomPropertyInterval) {
      batch[key] = entry.Data;
      entry.HasUpdate = false;
    }
  }
  if (!batch.empty()) net().SetRoomProperties(batch);
}

const engine::NetValue* SimpleNetworkManager::FindRoomProperty(const std::string& key) const {
  const engine::NetworkService& c = net();
  if (!c.InRoom()) return nullptr;
  if (c.IsMasterClient()) {
    auto it = roomData.find(key);
    if (it != roomData.end()) return &it->second.Data;
  }
  const engine::NetTable& props = c.CurrentRoom()->properties;
  auto it = props.find(key);
  return it == props.end() ? nullptr : &it->second;
}

void SimpleNetworkManager::LogWrongKind(const char* table, const std::string& key,
                                        const engine::NetValue& v) const {
  engine::Log::Error("[SimpleNetworkManager] {} property \"{}\" holds {}, read as another kind", table, key,
                     v.ToString());
}

RoomState SimpleNetworkManager::GetRoomState() const {
  if (net().OfflineMode()) return RoomState::Playing;
  if (!net().InRoom()) return RoomState::Waiting;
  return static_cast<RoomState>(
      GetRoomProperty<uint8_t>(CUSTOM_ROOM_STATE, static_cast<uint8_t>(RoomState::Waiting)));
}

// -------------------------------------------------------------------------------- player properties

const engine::NetValue* SimpleNetworkManager::FindPlayerProperty(const std::string& key,
                                                                 const engine::NetworkPlayer& player) const {
  auto local = localPlayerProperties_.find(player.actorNumber);
  if (local != localPlayerProperties_.end()) {
    auto it = local->second.find(key);
    if (it != local->second.end()) return &it->second;
  }
  // The service's copy is newer than the one a caller may hold.
  const engine::NetworkPlayer* current = net().FindPlayer(player.actorNumber);
  const engine::NetTable& props = current ? current->properties : player.properties;
  auto it = props.find(key);
  return it == props.end() ? nullptr : &it->second;
}

void SimpleNetworkManager::SetRoomPlayerPropertyValue(const std::string& key, int32_t actor,
                                                      const engine::NetValue& value) {
  if (!net().SetPlayerProperties(actor, {{key, value}})) return;
  localPlayerProperties_[actor][key] = value;
  ++pendingPlayerWrites_[{actor, key}];
}

void SimpleNetworkManager::SetPlayerState(PlayerState state) {
  const engine::NetworkPlayer* local = net().InRoom() ? net().LocalPlayer() : nullptr;
  if (!local) {
    engine::Log::Error("Cannot set player state because you are not in room");
    return;
  }
  SetRoomPlayerProperty(CUSTOM_PLAYER_STATE, *local, static_cast<uint8_t>(state));
}

void SimpleNetworkManager::TogglePlayerState() {
  const engine::NetworkPlayer* local = net().InRoom() ? net().LocalPlayer() : nullptr;
  if (!local) {
    engine::Log::Error("Cannot toggle player state because you are not in room");
    return;
  }
  uint8_t state = GetRoomPlayerProperty<uint8_t>(CUSTOM_PLAYER_STATE, *local, 0);
  if (state == 0) {
    state = 1;
  } else if (state == 1) {
    state = 0;
  }
  SetRoomPlayerProperty(CUSTOM_PLAYER_STATE, *local, state);
}

int SimpleNetworkManager::CountPlayerWithState(PlayerState state) const {
  const engine::NetworkRoom* room = net().InRoom() ? net().CurrentRoom() : nullptr;
  if (!room) return 0;
  int count = 0;
  for (const auto& [actor, player] : room->players) {
    if (GetRoomPlayerProperty<uint8_t>(CUSTOM_PLAYER_STATE, player, 0) == static_cast<uint8_t>(state))
      ++count;
  }
  return count;
}

const engine::NetworkPlayer* SimpleNetworkManager::GetPlayerById(const std::string& id) const {
  const engine::NetworkRoom* room = net().CurrentRoom();
  if (!room) return nullptr;
  for (const auto& [actor, player] : room->players) {
    if (player.userId == id) return &player;
  }
  return nullptr;
}

// -------------------------------------------------------------------------------------------- teams

uint8_t SimpleNetworkManager::GetTeam(const engine::NetworkPlayer& player) const {
  return GetRoomPlayerProperty<uint8_t>(CUSTOM_PLAYER_TEAM, player, TEAM_NONE);
}

void SimpleNetworkManager::SetTeam(const engine::NetworkPlayer& player, uint8_t team) {
  SetRoomPlayerProperty(CUSTOM_PLAYER_TEAM, player, team);
}

uint8_t SimpleNetworkManager::GetBotTeam(int32_t viewId) const {
  auto it = botsTeams.find(viewId);
  return it == botsTeams.end() ? TEAM_NONE : it->second;
}

void SimpleNetworkManager::SetBotTeam(int32_t viewId, uint8_t team) {
  botsTeams[viewId] = team;
  SetBotsTeams(botsTeams);
}

void SimpleNetworkManager::SetBotsTeams(const std::map<int32_t, uint8_t>& teams) {
  SetRoomProperty(CUSTOM_ROOM_BOTS_TEAMS, EncodeBotsTeams(teams));
}

std::map<int32_t, uint8_t> SimpleNetworkManager::GetBotsTeams() const {
  return DecodeBotsTeams(GetRoomProperty<std::string>(CUSTOM_ROOM_BOTS_TEAMS, ""));
}

std::string SimpleNetworkManager::EncodeBotsTeams(const std::map<int32_t, uint8_t>& teams) {
  std::string text;
  for (const auto& [viewId, team] : teams) text += std::to_string(viewId) + ":" + std::to_string(team) + ";";
  return text;
}

std::map<int32_t, uint8_t> SimpleNetworkManager::DecodeBotsTeams(const std::string& text) {
  std::map<int32_t, uint8_t> teams;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view piece(text.data() + start, end - start);
    const size_t colon = piece.find(':');
    // Exactly two parts: one colon.
    if (colon != std::string_view::npos && piece.find(':', colon + 1) == std::string_view::npos) {
      int32_t viewId = 0;
      uint8_t team = 0;
      if (ParseDecimal(piece.substr(0, colon), viewId) && ParseDecimal(piece.substr(colon + 1), team)) {
        teams[viewId] = team;
      }
    }
    start = end + 1;
  }
  return teams;
}

void SimpleNetworkManager::CountTeamPlayers(int& countA, int& countB) const {
  countA = 0;
  countB = 0;
  if (const engine::NetworkRoom* room = net().CurrentRoom()) {
    for (const auto& [actor, player] : room->players) {
      const uint8_t team = GetTeam(player);
      if (team == TEAM_A) ++countA;
      if (team == TEAM_B) ++countB;
    }
  }
  // Bots whose objects no longer exist here do not count, even while "BT" still names them.
  for (const auto& [viewId, team] : botsTeams) {
    const engine::NetworkView* view = net().FindView(viewId);
    if (!view || view->gameObject().destroying()) continue;
    if (team == TEAM_B) ++countB;
    if (team == TEAM_A) ++countA;
  }
}

// ----------------------------------------------------------------------------------- service events

void SimpleNetworkManager::EndMatchMaking() {
  if (!isMatchMaking) return;
  isMatchMaking = false;
  shared().onMatchMakingStopped.Raise();
}

void SimpleNetworkManager::ClearRoomState() {
  roomData.clear();
  botsTeams.clear();
  shared().Rooms.clear();
  localPlayerProperties_.clear();
  pendingPlayerWrites_.clear();
}

void SimpleNetworkManager::LoadOfflineScene() {
  const std::string& scene = offlineScene.sceneName;
  if (!scene.empty() && world().activeScene() != scene) world().LoadScene(scene);
}

void SimpleNetworkManager::OnConnectedToMaster() {
  engine::NetworkService& c = net();
  LogLine("OnConnectedToMaster " + c.CurrentRegion());
  shared().onConnectedToMaster.Raise();
  if (isConnectOffline) {
    if (net().OfflineMode() && !c.InRoom() && c.State() == engine::NetworkClientState::ConnectedToMaster) {
      c.JoinRandomRoom();
    }
    return;
  }
  if (!c.CurrentRegion().empty() && !selfHosted_) {
    auto& prefs = world().Service<engine::Preferences>();
    prefs.SetString(saveSelectedRegionKey, TrimRegion(c.CurrentRegion()));
    prefs.Save();
  }
  if (isConnectingToBestRegion) {
    isConnectingToBestRegion = false;
    isConnectedToBestRegion = true;
  }
  if (isConnectingToSelectedRegion) {
    isConnectingToSelectedRegion = false;
    net().Disconnect();
    ConnectToRegion();
    return;
  }
  c.JoinLobby();
  shared().onJoiningLobby.Raise();
}

void SimpleNetworkManager::OnRegionListReceived(const std::vector<engine::NetworkRegion>& regions) {
  LogLine("OnRegionListReceived");
  auto& enabled = shared().EnabledRegions;
  enabled.clear();
  for (const auto& r : regions) enabled[r.code] = r;
  shared().onRegionListReceived.Raise(regions);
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
  auto& list = shared().Rooms;
  for (const engine::NetworkRoomInfo& room : rooms) {
    if (room.isOpen && room.isVisible && !room.removed) {
      NetworkDiscoveryData data;
      if (CanAddRoom(room, data)) list[room.name] = std::move(data);
    } else {
      list.erase(room.name);
    }
  }
  std::vector<NetworkDiscoveryData> entries;
  entries.reserve(list.size());
  for (const auto& [name, data] : list) entries.push_back(data);
  shared().onReceivedRoomListUpdate.Raise(entries);
}

engine::NetTable SimpleNetworkManager::CreatedRoomProperties() {
  const engine::NetworkPlayer* local = net().LocalPlayer();
  engine::NetTable props;
  props[CUSTOM_ROOM_ROOM_NAME] = engine::NetValue(roomName);
  props[CUSTOM_ROOM_ROOM_PASSWORD] = engine::NetValue(roomPassword.empty() ? "" : ROOM_PASSWORD_MARKER);
  props[CUSTOM_ROOM_PLAYER_ID] = engine::NetValue(local ? local->userId : std::string());
  props[CUSTOM_ROOM_PLAYER_NAME] = engine::NetValue(local ? local->nickname : std::string());
  props[CUSTOM_ROOM_SCENE_NAME] = engine::NetValue(onlineScene.sceneName);
  props[CUSTOM_ROOM_MATCH_MAKE] = engine::NetValue(false);
  props[CUSTOM_ROOM_STATE] = engine::NetValue(static_cast<uint8_t>(RoomState::Waiting));
  return props;
}

void SimpleNetworkManager::OnCreatedRoom() {
  LogLine("OnCreatedRoom");
  net().SetRoomProperties(CreatedRoomProperties());
  if (startGameOnRoomCreated) StartGame();
}

void SimpleNetworkManager::OnCreateRoomFailed(uint16_t code, const std::string& message) {
  LogLine("OnCreateRoomFailed " + std::to_string(code) + " " + message);
  shared().onRoomConnectError.Raise(code, message);
  EndMatchMaking();
}

void SimpleNetworkManager::OnJoinedRoom() {
  LogLine("OnJoinedRoom");
  if (net().OfflineMode()) return;
  engine::NetworkService& c = net();
  if (c.IsMasterClient() && isMatchMaking) c.SetRoomProperties(tempMatchMakingFilters);
  if (const engine::NetworkPlayer* local = c.LocalPlayer()) {
    SetRoomPlayerProperty(CUSTOM_PLAYER_STATE, *local, static_cast<uint8_t>(PlayerState::NotReady));
  }
  if (!isMatchMaking) shared().onJoinedRoom.Raise();
}

void SimpleNetworkManager::OnJoinRoomFailed(uint16_t code, const std::string& message) {
  LogLine("OnJoinRoomFailed " + std::to_string(code) + " " + message);
  shared().onRoomConnectError.Raise(code, message);
  if (code == static_cast<uint16_t>(engine::NetworkRoomError::WrongPassword))
    shared().onWrongRoomPassword.Raise();
}

void SimpleNetworkManager::OnJoinRandomFailed(uint16_t code, const std::string& message) {
  LogLine("OnJoinRandomFailed " + std::to_string(code) + " " + message);
  if (isMatchMaking) {
    // Nobody is waiting with these filters: wait here for others (not started).
    startGameOnRoomCreated = false;
    CreateServiceRoom();
    return;
  }
  shared().onRoomConnectError.Raise(code, message);
}

void SimpleNetworkManager::OnLeftRoom() {
  if (isQuitting) return;
  LogLine("OnLeftRoom");
  onlineSceneLoaded = false;
  LoadOfflineScene();
  shared().onLeftRoom.Raise();
  EndMatchMaking();
  ClearRoomState();
}

void SimpleNetworkManager::OnDisconnected(engine::DisconnectCause cause) {
  if (isQuitting) return;
  onlineSceneLoaded = false;
  LoadOfflineScene();
  EndMatchMaking();
  ClearRoomState();
  if (!isConnectOffline) {
    LogLine(std::string("OnDisconnected ") + engine::DisconnectCauseName(cause));
    if (cause != engine::DisconnectCause::None && cause != engine::DisconnectCause::DisconnectByClientLogic) {
      shared().onConnectionError.Raise(cause);
      return;
    }
  }
  shared().onDisconnected.Raise();
}

void SimpleNetworkManager::OnPlayerEnteredRoom(const engine::NetworkPlayer& player) {
  LogLine("OnPlayerEnteredRoom");
  shared().onPlayerConnected.Raise(player);
  engine::NetworkService& c = net();
  if (isMatchMaking && c.IsMasterClient() && c.CurrentRoom()->PlayerCount() >= matchMakingConnections)
    StartGame();
}

void SimpleNetworkManager::OnPlayerLeftRoom(const engine::NetworkPlayer& player) {
  LogLine("OnPlayerLeftRoom " + player.nickname);
  localPlayerProperties_.erase(player.actorNumber);
  std::erase_if(pendingPlayerWrites_, [&](const auto& e) { return e.first.first == player.actorNumber; });
  shared().onPlayerDisconnected.Raise(player);
}

void SimpleNetworkManager::OnPlayerPropertiesUpdate(const engine::NetworkPlayer& player,
                                                    const engine::NetTable& changed) {
  LogLine("OnPlayerPropertiesUpdate " + player.nickname + " " + Text(changed));
  for (const auto& [key, value] : changed) {
    auto pending = pendingPlayerWrites_.find({player.actorNumber, key});
    if (pending == pendingPlayerWrites_.end()) continue;
    if (--pending->second > 0) continue;
    // Every write of this key has come back: the service's copy is current again.
    pendingPlayerWrites_.erase(pending);
    auto local = localPlayerProperties_.find(player.actorNumber);
    if (local != localPlayerProperties_.end()) {
      local->second.erase(key);
      if (local->second.empty()) localPlayerProperties_.erase(local);
    }
  }
  shared().onPlayerPropertiesChanged.Raise(player, changed);
}

void SimpleNetworkManager::OnRoomPropertiesUpdate(const engine::NetTable& changed) {
  LogLine("OnRoomPropertiesUpdate " + Text(changed));
  shared().onCustomRoomPropertiesChanged.Raise(changed);
  botsTeams = GetBotsTeams();
}

void SimpleNetworkManager::OnMasterClientSwitched(const engine::NetworkPlayer& master) {
  SetRoomProperty(CUSTOM_ROOM_PLAYER_ID, master.userId);
  SetRoomProperty(CUSTOM_ROOM_PLAYER_NAME, master.nickname);
  shared().onMasterClientSwitched.Raise(master);
}

void SimpleNetworkManager::OnOperationRefused(engine::NetworkOperation op, uint16_t, const std::string&,
                                              int32_t subject) {
  if (op != engine::NetworkOperation::SetPlayerProperties) return;
  // A refused write will never come back: forget what this client assumed of that member.
  localPlayerProperties_.erase(subject);
  std::erase_if(pendingPlayerWrites_, [&](const auto& e) { return e.first.first == subject; });
}

ARENA_REGISTER_COMPONENT(SimpleNetworkManager);
ARENA_REGISTER_RPC(SimpleNetworkManager, RpcAddPlayer);
ARENA_REGISTER_RPC(SimpleNetworkManager, RpcPlayerSceneChanged);

}  // namespace game
