#pragma once
// The game's network vocabulary: every type game code needs to talk about rooms, members and values.
// Game code names these and never the room service's own (it does not include roomnet/). They are the
// service's records under our names, so a table or a member list reaches a handler without a copy.
#include <cstdint>
#include <string_view>

#include "roomnet/client/ClientTypes.h"
#include "roomnet/protocol/Codes.h"
#include "roomnet/protocol/CustomTypeRegistry.h"
#include "roomnet/protocol/Limits.h"
#include "roomnet/protocol/Value.h"

namespace engine {

// Values: one typed value, a mixed array, a string-keyed table (see NetworkValue.h for the kinds).
using NetValue = roomnet::Value;
using NetArray = roomnet::Array;
using NetTable = roomnet::Table;
using NetTypes = roomnet::CustomTypeRegistry;
using NetValueKind = roomnet::Value::Kind;

// Rooms and members.
using NetworkPlayer = roomnet::Player;      // a member of the current room
using NetworkRoom = roomnet::JoinedRoom;    // the room this client is in
using NetworkRoomInfo = roomnet::RoomInfo;  // one entry of the lobby's room list
using NetworkRoomOptions = roomnet::RoomOptions;
using NetworkRegion = roomnet::RegionInfo;
using NetworkStatistics = roomnet::ServerStatistics;  // players and rooms on the connected server
using NetworkTraffic = roomnet::TrafficStats;         // this client's packets and bytes

// Where the connection stands, why it ended, and what the service refuses.
using NetworkClientState = roomnet::ClientState;
using DisconnectCause = roomnet::DisconnectCause;
using NetworkOperation = roomnet::Operation;
using NetworkRoomError = roomnet::RoomError;
using RpcTarget = roomnet::RpcTarget;

// The protocol of the cloud regions, and the older one a self-hosted master speaks.
inline constexpr uint16_t NETWORK_PROTOCOL_VERSION = roomnet::PROTOCOL_VERSION;
inline constexpr uint16_t NETWORK_LEGACY_PROTOCOL_VERSION = roomnet::LEGACY_PROTOCOL_VERSION;

inline const char* DisconnectCauseName(DisconnectCause cause) {
  return roomnet::CauseName(cause);
}
inline const char* ClientStateName(NetworkClientState state) {
  return roomnet::StateName(state);
}
inline uint16_t RoomErrorCode(NetworkRoomError error) {
  return static_cast<uint16_t>(error);
}
// Reads one key of a table with a fallback, e.g. TableGet(props, "St").AsByte().
inline const NetValue& TableGet(const NetTable& table, std::string_view key) {
  return roomnet::TableGet(table, key);
}

}  // namespace engine
