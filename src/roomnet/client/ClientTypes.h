#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "roomnet/protocol/FaultConfig.h"
#include "roomnet/protocol/Limits.h"
#include "roomnet/protocol/Value.h"

namespace roomnet {

enum class ClientState : uint8_t {
  Disconnected,
  ConnectingToNameServer,
  ConnectedToNameServer,  // region list arrived (and, when asked, regions are being pinged)
  ConnectingToMaster,
  ConnectedToMaster,       // also while in the lobby; also in offline mode outside a room
  Joining,                 // a create, join or random join is on its way
  ConnectingToGameServer,  // the master placed the room on another game server
  Joined,                  // in a room
  Leaving,
  // The connection dropped inside a room: the client is connecting again to take its slot back.
  // CurrentRoom() still reads the room as it was; room operations wait for the rejoin.
  Reconnecting,
};

const char* StateName(ClientState state);

// A member of the current room.
struct Player {
  int32_t actorNumber = 0;
  std::string userId;  // empty for others unless the room publishes user ids
  std::string nickname;
  Table properties;
  bool isLocal = false;
  // Its connection dropped; the room keeps its slot, properties and objects while it comes back.
  bool isInactive = false;
};

// One entry of the lobby's room list.
struct RoomInfo {
  std::string name;
  bool isOpen = true, isVisible = true, removed = false, hasPassword = false;
  int32_t playerCount = 0, maxPlayers = 0;
  Table properties;  // the lobby-visible properties the room's master published
};

// The room this client is in.
struct JoinedRoom {
  std::string name;
  int32_t maxPlayers = 0;
  bool isOpen = true, isVisible = true, hasPassword = false, publishUserId = false;
  std::vector<std::string> lobbyKeys;
  Table properties;
  std::map<int32_t, Player> players;  // by actor number, the local player included
  int32_t masterClientActor = 0;
  std::string level;  // the level the room's master loaded, empty before any
  int32_t PlayerCount() const { return static_cast<int32_t>(players.size()); }
};

// An object instantiated over the network.
struct NetworkObject {
  int32_t viewId = 0;
  int32_t ownerActor = 0;  // 0: a room object, controlled by the current master client
  std::string templateName;
  Vec3 position;
  Quat rotation;
  Array data;  // what the creator passed along
  bool IsRoomObject() const { return ownerActor == 0; }
};

struct RoomOptions {
  int32_t maxPlayers = 0;  // 0: the server's limit
  bool isOpen = true, isVisible = true;
  bool publishUserId = false;  // show members' user ids to each other
  std::string password;        // empty: none; held by the server, never shown to anyone
  Table customProperties;
  std::vector<std::string> lobbyKeys;  // property keys the lobby may see
};

enum class RpcTarget : uint8_t {
  All,           // every member, the sender included
  Others,        // every member but the sender
  MasterClient,  // the master client, which may be the sender
  Player,        // exactly one member (given by actor number)
};

struct RemoteCall {
  int32_t senderActor = 0;
  int32_t viewId = 0;
  std::string method;
  Array args;
};

struct RegionInfo {
  std::string code, name, host;
  uint16_t port = 0;
  int32_t pingMs = -1;  // -1: not pinged, or no answer
};

struct ServerStatistics {
  int32_t playersOnServer = 0, playersInRooms = 0, playersOnMaster = 0, rooms = 0;
};

struct TrafficStats {
  uint64_t packetsSent = 0, packetsReceived = 0, bytesSent = 0, bytesReceived = 0;
  uint64_t messagesReceived = 0;
  uint64_t malformedReceived = 0;    // dropped because they could not be decoded or checked
  uint64_t staleStreamsDropped = 0;  // stream updates older than one already delivered
};

// Coming back after an unexpected drop inside a room: attempts wait ReconnectDelayMs each and go on for
// as long as the room may still hold the slot: its grace period (announced with the rejoin ticket) from
// the drop, plus the client's own silence limit (timeoutMs), since the server notices a drop only when
// it hears nothing more either. A refusal from the room (the grace period over, the slot gone) ends
// them at once. maxAttempts above 0 stops them sooner.
struct ReconnectSettings {
  bool enabled = true;
  uint32_t firstDelayMs = 200;
  uint32_t maxDelayMs = 3000;
  uint32_t maxAttempts = 0;
};

// The wait before reconnect attempt `attempt` (1 for the first): firstDelayMs, doubling each time,
// never above maxDelayMs.
uint32_t ReconnectDelayMs(const ReconnectSettings& settings, uint32_t attempt);

struct ClientSettings {
  std::string appId = "arena";
  uint16_t protocolVersion = PROTOCOL_VERSION;  // or LEGACY_PROTOCOL_VERSION
  std::string userId;                           // empty: the server makes one up
  std::string nickname;
  uint32_t connectTimeoutMs = 5000;  // a server that does not answer within it: ExceptionOnConnect
  uint32_t timeoutMs = 10000;        // a server silent this long: ClientTimeout
  uint32_t pingIntervalMs = 1000;    // keeps the client heard: keep it well below the server's timeout
  // A link that is up but on which the server has acknowledged nothing for this long is one the server
  // has let go of: it forgets handshakes it never heard completed, which loss can cause, and would
  // never answer on it. The client starts the link again (a reconnect attempt counts it as failed).
  uint32_t unansweredLinkMs = 2000;
  uint32_t regionPingTimeoutMs = 2000;
  uint32_t regionPingCount = 3;
  int32_t sendRate = 20;  // stream updates per second, per view
  // When a level load starts, hold incoming room messages until SetMessageQueueRunning(true).
  bool holdMessagesWhileLoading = true;
  ReconnectSettings reconnect;
  FaultConfig faults;
  // One line for each step of a connection (link up, welcomed, a silence, each reconnect attempt), with
  // what the link knows at the time; unset: none. Called from Service, on the caller's thread.
  std::function<void(const std::string&)> debugLog;
};

}  // namespace roomnet
