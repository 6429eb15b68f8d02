#pragma once
// The network service's events, declared once. NetworkCallbacks gets one virtual handler per entry,
// the service forwards each from its client and NetworkEvent names them; adding an event is an edit
// here (and the client raising it).
//
//   X(handler, (parameters), (arguments))
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/NetworkTypes.h"

#define ARENA_NETWORK_EVENTS(X)                                                                           \
  /* Connection. */                                                                                       \
  X(OnConnectedToNameServer, (), ())                                                                      \
  /* The name server's regions; after pinging, each with its ping. */                                     \
  X(OnRegionListReceived, (const std::vector<::engine::NetworkRegion>& regions), (regions))               \
  /* Connected to a master server (also after leaving a room, and when offline mode is switched on). */   \
  X(OnConnectedToMaster, (), ())                                                                          \
  /* The connection ended; the room and the lobby are gone with it. Never held while a level loads. */    \
  X(OnDisconnected, (::engine::DisconnectCause cause), (cause))                                           \
  /* The connection dropped inside a room: the room, its members and this client's objects stay while */  \
  /* the service reconnects and takes the slot back. Never held while a level loads. */                   \
  X(OnReconnecting, (::engine::DisconnectCause cause), (cause))                                           \
  /* Back in the room under the same actor number; what changed meanwhile came just before as the */      \
  /* usual events. */                                                                                     \
  X(OnRejoinedRoom, (), ())                                                                               \
  /* The rejoin was given up (the server's refusal, or code 0: no answer within the grace period); */     \
  /* OnDisconnected follows. */                                                                           \
  X(OnRejoinFailed, (uint16_t code, const std::string& message), (code, message))                         \
  /* Lobby. */                                                                                            \
  X(OnJoinedLobby, (), ())                                                                                \
  X(OnLeftLobby, (), ())                                                                                  \
  /* The rooms that changed, each with its open, visible and removed flags. */                            \
  X(OnRoomListUpdate, (const std::vector<::engine::NetworkRoomInfo>& rooms), (rooms))                     \
  X(OnStatisticsUpdate, (const ::engine::NetworkStatistics& statistics), (statistics))                    \
  /* Rooms. OnCreatedRoom comes right before OnJoinedRoom on the creator. */                              \
  X(OnCreatedRoom, (), ())                                                                                \
  X(OnCreateRoomFailed, (uint16_t code, const std::string& message), (code, message))                     \
  X(OnJoinedRoom, (), ())                                                                                 \
  X(OnJoinRoomFailed, (uint16_t code, const std::string& message), (code, message))                       \
  X(OnJoinRandomFailed, (uint16_t code, const std::string& message), (code, message))                     \
  /* After the room's instantiated objects were destroyed on this client. */                              \
  X(OnLeftRoom, (), ())                                                                                   \
  X(OnPlayerEnteredRoom, (const ::engine::NetworkPlayer& player), (player))                               \
  /* The member's objects have been destroyed before this. */                                             \
  X(OnPlayerLeftRoom, (const ::engine::NetworkPlayer& player), (player))                                  \
  /* A member's connection dropped; its slot, properties and objects are kept while it may come back. */  \
  X(OnPlayerInactive, (const ::engine::NetworkPlayer& player), (player))                                  \
  /* A member that had dropped is back under the same actor number. */                                    \
  X(OnPlayerActive, (const ::engine::NetworkPlayer& player), (player))                                    \
  /* The changed pairs; a null value means removed. */                                                    \
  X(OnRoomPropertiesUpdate, (const ::engine::NetTable& changed), (changed))                               \
  X(OnPlayerPropertiesUpdate, (const ::engine::NetworkPlayer& player, const ::engine::NetTable& changed), \
    (player, changed))                                                                                    \
  X(OnMasterClientSwitched, (const ::engine::NetworkPlayer& newMaster), (newMaster))                      \
  /* Open, visible, capacity, password presence or lobby keys changed: read them from CurrentRoom(). */   \
  X(OnRoomSettingsChanged, (), ())                                                                        \
  /* The server refused a write in the room (subject: the view id or actor it named, or 0). */            \
  X(OnOperationRefused,                                                                                   \
    (::engine::NetworkOperation operation, uint16_t code, const std::string& message, int32_t subject),   \
    (operation, code, message, subject))

namespace engine {

enum class NetworkEvent : uint8_t {
#define ARENA_NETWORK_EVENT_NAME(handler, parameters, arguments) handler,
  ARENA_NETWORK_EVENTS(ARENA_NETWORK_EVENT_NAME)
#undef ARENA_NETWORK_EVENT_NAME
};

const char* NetworkEventName(NetworkEvent event);

}  // namespace engine
