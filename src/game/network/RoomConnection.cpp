/*
 * Drives the manager's server connection and the room operations on top of it, and raises the
 * shared events that tell the rest of the game about them. Requests and service callbacks become
 * steps, and Apply runs each step through NextConnectionState, which holds the transition rules.
 * Connection state is kept here, while settings and matchmaking flags live in the manager. A
 * connection the service refuses to start is reported through FailToStart, since no callback would
 * follow. Several room methods branch on offline(), where a game starts in a local room without
 * the lobby.
 */
#include "game/network/RoomConnection.h"

#include <uuid/uuid.h>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

namespace {

std::string NewGuid() {
  uuid_t id;
  uuid_generate_random(id);
  // Room for the 36 characters of a UUID's text form and the closing zero.
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

// A region reported as "eu/*" is remembered as "eu".
std::string TrimRegion(std::string code) {
  while (!code.empty() && (code.back() == '/' || code.back() == '*')) code.pop_back();
  return code;
}

}  // namespace

const char* ConnectionStateName(ConnectionState state) {
  switch (state) {
    case ConnectionState::Idle:
      return "Idle";
    case ConnectionState::Offline:
      return "Offline";
    case ConnectionState::ConnectingToBestRegion:
      return "ConnectingToBestRegion";
    case ConnectionState::ConnectingToSelectedRegion:
      return "ConnectingToSelectedRegion";
    case ConnectionState::ConnectingToRegion:
      return "ConnectingToRegion";
    case ConnectionState::ConnectingToMaster:
      return "ConnectingToMaster";
    case ConnectionState::ConnectedToCloud:
      return "ConnectedToCloud";
    case ConnectionState::ConnectedToSelfHosted:
      return "ConnectedToSelfHosted";
    case ConnectionState::Reconnecting:
      return "Reconnecting";
  }
  return "?";
}

// Depends on its arguments alone. A step with no meaning in the current state returns from, which
// Apply treats as no change. beforeDrop matters only to Rejoined: ConnectedToCloud becomes
// Reconnecting on a drop, and Rejoined with beforeDrop ConnectedToCloud leads back to
// ConnectedToCloud.
ConnectionState NextConnectionState(ConnectionState from, ConnectionStep step, ConnectionState beforeDrop) {
  using S = ConnectionState;
  switch (step) {
    case ConnectionStep::PlayOffline:
      return S::Offline;
    case ConnectionStep::ConnectToBestRegion:
      return S::ConnectingToBestRegion;
    case ConnectionStep::ConnectToSelectedRegion:
      return S::ConnectingToSelectedRegion;
    case ConnectionStep::ConnectToRegion:
      return S::ConnectingToRegion;
    case ConnectionStep::ConnectToMaster:
      return S::ConnectingToMaster;
    case ConnectionStep::ConnectedToMaster:
      switch (from) {
        // These states are settled or, for Reconnecting, wait for Rejoined, so reaching a master
        // server does not move them.
        case S::Offline:
        case S::ConnectedToCloud:
        case S::ConnectedToSelfHosted:
        case S::Reconnecting:
          return from;
        case S::ConnectingToMaster:
          return S::ConnectedToSelfHosted;
        // The first leg of a chosen-region connection: the manager goes on to the region itself.
        case S::ConnectingToSelectedRegion:
          return S::ConnectingToRegion;
        case S::Idle:
        case S::ConnectingToBestRegion:
        case S::ConnectingToRegion:
          return S::ConnectedToCloud;
      }
      return from;
    case ConnectionStep::Disconnected:
      // Only an established or dropped connection falls back to Idle. An attempt under way keeps
      // its state, so the deliberate disconnect between the two legs of a chosen-region connection
      // does not cancel the second leg.
      if (from == S::ConnectedToCloud || from == S::ConnectedToSelfHosted || from == S::Reconnecting)
        return S::Idle;
      return from;
    case ConnectionStep::Reconnecting:
      if (from == S::ConnectedToCloud || from == S::ConnectedToSelfHosted) return S::Reconnecting;
      return from;
    case ConnectionStep::StartFailed:
      return from == S::Offline ? from : S::Idle;
    case ConnectionStep::Rejoined:
      if (from == S::Reconnecting &&
          (beforeDrop == S::ConnectedToCloud || beforeDrop == S::ConnectedToSelfHosted))
        return beforeDrop;
      return from;
  }
  return from;
}

void RoomConnection::Apply(ConnectionStep step) {
  const ConnectionState next = NextConnectionState(state_, step, beforeDrop_);
  // Taken before state_ is overwritten below, so that Rejoined can tell a cloud connection from a
  // self-hosted one.
  if (step == ConnectionStep::Reconnecting) beforeDrop_ = state_;
  if (next == state_) return;
  if (m_.isLog) {
    engine::Log::Info("[SimpleNetworkManager] connection {} -> {}", ConnectionStateName(state_),
                      ConnectionStateName(next));
  }
  state_ = next;
}

// --------------------------------------------------------------------------------------- connection

void RoomConnection::PrepareOnlineConnection(uint16_t protocol) {
  engine::NetworkService& net = m_.net();
  net.SetProtocolVersion(protocol);
  net.automaticallySyncScene = true;
  // An earlier offline game may have left offline mode on; it has to be off before a real
  // connection is started.
  if (net.OfflineMode()) net.SetOfflineMode(false);
}

void RoomConnection::ConnectToBestCloudServer() {
  Apply(ConnectionStep::ConnectToBestRegion);
  m_.net().ForgetBestRegion();
  PrepareOnlineConnection(engine::NETWORK_PROTOCOL_VERSION);
  // The result is held until onConnectingToMaster has been raised, so listeners hear of the
  // attempt before they hear of its failure.
  const bool started = m_.net().ConnectToBestRegion();
  m_.shared().onConnectingToMaster.Raise();
  if (!started) FailToStart("the name server");
}

void RoomConnection::ConnectToRegion() {
  m_.LogLine("Connecting to region " + m_.region);
  // OnConnectedToMaster sets this flag once a best-region connection has succeeded; from then on a
  // region is asked for directly.
  if (bestRegionReached_) {
    Apply(ConnectionStep::ConnectToRegion);
    PrepareOnlineConnection(engine::NETWORK_PROTOCOL_VERSION);
    if (!m_.net().ConnectToRegion(m_.region)) FailToStart("region " + m_.region);
    return;
  }
  // The chosen region is reached through a first connection to the best one.
  m_.ConnectToBestCloudServer();
  // Idle here means that the first connection could not start and its failure has been reported.
  // Otherwise the running attempt is relabelled as the first leg, which OnConnectedToMaster
  // recognises and follows with the region itself.
  if (state_ != ConnectionState::Idle) Apply(ConnectionStep::ConnectToSelectedRegion);
}

void RoomConnection::ConnectToSavedCloudServer() {
  m_.region = m_.world().Service<engine::Preferences>().GetString(m_.saveSelectedRegionKey, "");
  // With nothing saved the best region is taken. OnConnectedToMaster then saves the region code it
  // reports, so a later call goes to that region by name.
  if (m_.region.empty()) {
    m_.ConnectToBestCloudServer();
  } else {
    m_.ConnectToRegion();
  }
}

void RoomConnection::ConnectToMaster() {
  Apply(ConnectionStep::ConnectToMaster);
  // Each attempt gets a new random user id, set before the connection is started.
  m_.net().SetUserId(NewGuid());
  // A self-hosted master speaks the older protocol.
  PrepareOnlineConnection(engine::NETWORK_LEGACY_PROTOCOL_VERSION);
  const bool started = m_.net().ConnectToMaster(m_.masterAddress, static_cast<uint16_t>(m_.masterPort));
  m_.shared().onConnectingToMaster.Raise();
  if (!started) FailToStart(m_.masterAddress + ":" + std::to_string(m_.masterPort));
}

void RoomConnection::FailToStart(const std::string& where) {
  // Nothing went out (a host name that does not resolve, a client already connecting): no service event
  // will ever follow, so the screens hear the failure now rather than wait for ever.
  engine::Log::Warning("[SimpleNetworkManager] could not start a connection to {}", where);
  // The state is Idle before the event is raised, so a listener sees the attempt as over;
  // ConnectToRegion also reads Idle as this failure.
  Apply(ConnectionStep::StartFailed);
  m_.shared().onConnectionError.Raise(engine::DisconnectCause::ExceptionOnConnect);
}

void RoomConnection::PlayOffline() {
  Apply(ConnectionStep::PlayOffline);
  m_.net().SetProtocolVersion(engine::NETWORK_PROTOCOL_VERSION);
  m_.net().automaticallySyncScene = true;
  // No lobby is joined; the event lets listeners go on as if one had been. Offline mode itself is
  // switched on later, in StartOfflineGame.
  m_.shared().onJoinedLobby.Raise();
}

void RoomConnection::Disconnect() {
  // Offline play that never started has no connection to lose.
  if (offline() && !m_.net().OfflineMode()) m_.shared().onDisconnected.Raise();
  if (m_.net().IsConnected()) m_.net().Disconnect();
}

void RoomConnection::OnConnectedToMaster() {
  engine::NetworkService& net = m_.net();
  m_.LogLine("OnConnectedToMaster " + net.CurrentRegion());
  m_.shared().onConnectedToMaster.Raise();
  if (offline()) {
    // Offline play has no lobby step, so the client goes straight into a room unless it is in one
    // already.
    if (net.OfflineMode() && !net.InRoom() && net.State() == engine::NetworkClientState::ConnectedToMaster) {
      net.JoinRandomRoom();
    }
    return;
  }
  // Apply overwrites the state, and the tests below need to know which attempt has just succeeded.
  const ConnectionState was = state_;
  Apply(ConnectionStep::ConnectedToMaster);
  // A self-hosted master's region code is not a cloud region to come back to.
  if (!net.CurrentRegion().empty() && state_ != ConnectionState::ConnectedToSelfHosted) {
    auto& prefs = m_.world().Service<engine::Preferences>();
    prefs.SetString(m_.saveSelectedRegionKey, TrimRegion(net.CurrentRegion()));
    prefs.Save();
  }
  if (was == ConnectionState::ConnectingToBestRegion || was == ConnectionState::ConnectingToSelectedRegion)
    bestRegionReached_ = true;
  if (was == ConnectionState::ConnectingToSelectedRegion) {
    // The first leg is over: leave the best region and connect to the chosen one.
    // bestRegionReached_ must be set by now, or ConnectToRegion would begin with the first leg
    // again and never get past it.
    net.Disconnect();
    m_.ConnectToRegion();
    return;
  }
  net.JoinLobby();
  m_.shared().onJoiningLobby.Raise();
}

void RoomConnection::OnDisconnected(engine::DisconnectCause cause) {
  Apply(ConnectionStep::Disconnected);
  if (!offline()) {
    m_.LogLine(std::string("OnDisconnected ") + engine::DisconnectCauseName(cause));
    // A connection lost for another reason raises onConnectionError alone. onDisconnected is left
    // for an end this client asked for, a cause of None, and offline play.
    if (cause != engine::DisconnectCause::None && cause != engine::DisconnectCause::DisconnectByClientLogic) {
      m_.shared().onConnectionError.Raise(cause);
      return;
    }
  }
  m_.shared().onDisconnected.Raise();
}

void RoomConnection::OnReconnecting(engine::DisconnectCause cause) {
  m_.LogLine(std::string("OnReconnecting ") + engine::DisconnectCauseName(cause));
  Apply(ConnectionStep::Reconnecting);
  m_.shared().onReconnecting.Raise();
}

void RoomConnection::OnRejoinedRoom() {
  m_.LogLine("OnRejoinedRoom");
  Apply(ConnectionStep::Rejoined);
  m_.shared().onRejoinedRoom.Raise();
}

void RoomConnection::OnRejoinFailed(uint16_t code, const std::string& message) {
  m_.LogLine("OnRejoinFailed " + std::to_string(code) + " " + message);
  // The disconnect that follows ends the state and brings the client back to the menu.
  m_.shared().onRejoinFailed.Raise(code, message);
}

void RoomConnection::OnRegionListReceived(const std::vector<engine::NetworkRegion>& regions) {
  m_.LogLine("OnRegionListReceived");
  auto& enabled = m_.shared().enabledRegions;
  // The list is replaced as a whole, so a region absent from the new one is no longer offered.
  enabled.clear();
  for (const auto& r : regions) enabled[r.code] = r;
  m_.shared().onRegionListReceived.Raise(regions);
}

void RoomConnection::OnRoomListUpdate(const std::vector<engine::NetworkRoomInfo>& rooms) {
  // The update is merged into the shared list, so rooms it does not mention stay. With A and B
  // listed, an update that closes B and brings an accepted C leaves A and C.
  auto& list = m_.shared().rooms;
  for (const engine::NetworkRoomInfo& room : rooms) {
    if (room.isOpen && room.isVisible && !room.removed) {
      NetworkDiscoveryData data;
      if (m_.CanAddRoom(room, data)) list[room.name] = std::move(data);
    } else {
      list.erase(room.name);
    }
  }
  // Listeners receive the whole merged list, not just the rooms that changed.
  std::vector<NetworkDiscoveryData> entries;
  entries.reserve(list.size());
  for (const auto& [name, data] : list) entries.push_back(data);
  m_.shared().onReceivedRoomListUpdate.Raise(entries);
}

// -------------------------------------------------------------------------------------------- rooms

void RoomConnection::CreateServiceRoom() {
  engine::NetworkRoomOptions options;
  options.maxPlayers = m_.maxConnections;
  options.lobbyKeys = m_.GetCustomRoomPropertiesForLobby();
  options.publishUserId = true;
  // The server checks the password on every join by name; random joins never enter such a room.
  options.password = m_.roomPassword;
  if (!m_.net().CreateRoom(m_.GenerateName(), options)) {
    engine::Log::Error("[SimpleNetworkManager] cannot create a room now (state {})",
                       engine::ClientStateName(m_.net().State()));
  }
}

void RoomConnection::StartOfflineGame() {
  engine::NetworkService& net = m_.net();
  net.SetOfflineMode(true);
  // The offline room exists at once, so the game can start in the same call.
  if (net.OfflineMode() && !net.InRoom()) net.JoinRandomRoom();
  m_.StartGame();
}

void RoomConnection::CreateRoomWith(bool startGame, const char* refusal) {
  if (m_.isMatchMaking) {
    m_.LogLine(refusal);
    return;
  }
  if (offline()) {
    // StartOfflineGame starts the game itself, so the flag must not ask for another start when the
    // room is created.
    m_.startGameOnRoomCreated = false;
    StartOfflineGame();
    return;
  }
  CreateServiceRoom();
  m_.startGameOnRoomCreated = startGame;
  m_.isMatchMaking = false;
}

void RoomConnection::JoinRoom(const std::string& serviceRoomName, const std::string& password) {
  m_.net().JoinRoom(serviceRoomName, password);
  m_.shared().onJoiningRoom.Raise();
}

void RoomConnection::JoinRandomRoom(const engine::NetTable& filter) {
  // A copy is changed, so the matchmaking key is forced whatever the caller's filter says and the
  // caller's table stays as it was.
  engine::NetTable expected = filter;
  // A random join never lands in a matchmaking room.
  expected[SimpleNetworkManager::CUSTOM_ROOM_MATCH_MAKE] = engine::NetValue(false);
  m_.net().JoinRandomRoom(expected, 0);
  m_.shared().onJoiningRoom.Raise();
}

void RoomConnection::StartMatchMaking(const engine::NetTable& filters) {
  if (m_.isMatchMaking) {
    m_.LogLine("Cannot start match making, match making started");
    return;
  }
  if (offline()) {
    StartOfflineGame();
    return;
  }
  m_.startGameOnRoomCreated = false;
  m_.isMatchMaking = true;
  engine::NetTable expected = filters;
  expected[SimpleNetworkManager::CUSTOM_ROOM_MATCH_MAKE] = engine::NetValue(true);
  m_.net().JoinRandomRoom(expected, 0);
  m_.tempMatchMakingFilters = expected;
  // The time limit in CheckMatchMakingTime and in the start of the match is measured from here.
  m_.startMatchMakingTime = m_.Now();
  m_.shared().onMatchMakingStarted.Raise();
}

void RoomConnection::EndMatchMaking() {
  // Ending twice is harmless: onMatchMakingStopped is raised only when matchmaking was on.
  if (!m_.isMatchMaking) return;
  m_.isMatchMaking = false;
  m_.shared().onMatchMakingStopped.Raise();
}

void RoomConnection::CheckMatchMakingTime() {
  // A limit of 0 or less means no timeout. With a limit of 60 and a start at 100 seconds, the game
  // is asked to start from 160 on.
  if (m_.isMatchMaking && m_.maxMatchMakingTime > 0 &&
      m_.Now() - m_.startMatchMakingTime >= m_.maxMatchMakingTime)
    m_.StartGame();
}

void RoomConnection::LeaveRoom() {
  // Offline there is no lobby to go back to, so leaving the room ends the whole session.
  if (offline()) {
    m_.Disconnect();
    return;
  }
  m_.net().LeaveRoom();
}

void RoomConnection::OnJoinRandomFailed(uint16_t code, const std::string& message) {
  m_.LogLine("OnJoinRandomFailed " + std::to_string(code) + " " + message);
  if (m_.isMatchMaking) {
    // Nobody is waiting with these filters: wait here for others (not started).
    m_.startGameOnRoomCreated = false;
    CreateServiceRoom();
    return;
  }
  // An ordinary random join opens no room of its own; the failure is passed on to the listeners.
  m_.shared().onRoomConnectError.Raise(code, message);
}

void RoomConnection::OnPlayerEnteredRoom() {
  engine::NetworkService& net = m_.net();
  // Only the master client can start the match; on other members StartGame would just log an
  // error. With 4 connections wanted, an entry that finds 3 players changes nothing and one that
  // finds 4 starts the match.
  if (m_.isMatchMaking && net.IsMasterClient() &&
      net.CurrentRoom()->PlayerCount() >= m_.matchMakingConnections)
    m_.StartGame();
}

}  // namespace game
