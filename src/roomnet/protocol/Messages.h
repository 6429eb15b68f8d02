#pragma once

// Every message kind, declared once: its name, who may send it, its channel and its fields with their
// bounds. The encoder, the decoder and the field listing in WIRE.md are all driven by these Visit
// functions, so the three cannot drift apart.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "roomnet/protocol/Limits.h"
#include "roomnet/protocol/Value.h"

namespace roomnet {

enum class Sender : uint8_t { Client = 1, Server = 2, Either = 3 };
enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

// Walks the fields of a message in wire order. Encoders read the fields, decoders fill them, and the
// describer only records their names; each checks the bounds given here.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Bool(const char* name, bool& v) = 0;
  virtual void UInt(const char* name, uint32_t& v, uint32_t max) = 0;
  virtual void Int(const char* name, int32_t& v) = 0;
  virtual void Text(const char* name, std::string& v, size_t maxBytes) = 0;
  virtual void TextList(const char* name, std::vector<std::string>& v, size_t maxCount, size_t maxBytes) = 0;
  virtual void Values(const char* name, Array& v, size_t maxItems) = 0;
  virtual void Props(const char* name, Table& v, size_t maxEntries) = 0;
  virtual void Position(const char* name, Vec3& v) = 0;
  virtual void Rotation(const char* name, Quat& v) = 0;
  // A list of records: BeginList gives (encoding) or receives (decoding) the count and returns false
  // when the list cannot be read; every record is bracketed by BeginRecord/EndRecord.
  virtual bool BeginList(const char* name, size_t& count, size_t maxCount) = 0;
  virtual void BeginRecord(size_t fieldCount) = 0;
  virtual void EndRecord() = 0;
  virtual void EndList() = 0;
};

// Counts the top-level fields of a message or record (records travel as fixed-length arrays).
class FieldCounter final : public FieldVisitor {
 public:
  size_t count = 0;
  void Bool(const char*, bool&) override { ++count; }
  void UInt(const char*, uint32_t&, uint32_t) override { ++count; }
  void Int(const char*, int32_t&) override { ++count; }
  void Text(const char*, std::string&, size_t) override { ++count; }
  void TextList(const char*, std::vector<std::string>&, size_t, size_t) override { ++count; }
  void Values(const char*, Array&, size_t) override { ++count; }
  void Props(const char*, Table&, size_t) override { ++count; }
  void Position(const char*, Vec3&) override { ++count; }
  void Rotation(const char*, Quat&) override { ++count; }
  bool BeginList(const char*, size_t&, size_t) override {
    ++count;
    return false;
  }
  void BeginRecord(size_t) override {}
  void EndRecord() override {}
  void EndList() override {}
};

template <class Record>
size_t CountFields(const Record& record) {
  FieldCounter counter;
  const_cast<Record&>(record).Visit(counter);
  return counter.count;
}

template <class Record>
void VisitList(FieldVisitor& v, const char* name, std::vector<Record>& list, size_t maxCount) {
  size_t count = list.size();
  if (v.BeginList(name, count, maxCount)) {
    list.resize(count);
    const size_t fields = CountFields(Record{});
    for (Record& r : list) {
      v.BeginRecord(fields);
      r.Visit(v);
      v.EndRecord();
    }
  }
  v.EndList();
}

inline void VisitUInt16(FieldVisitor& v, const char* name, uint16_t& value) {
  uint32_t wide = value;
  v.UInt(name, wide, 0xFFFF);
  value = static_cast<uint16_t>(wide);
}

inline void VisitUInt8(FieldVisitor& v, const char* name, uint8_t& value, uint8_t max = 0xFF) {
  uint32_t wide = value;
  v.UInt(name, wide, max);
  value = static_cast<uint8_t>(wide);
}

// Records used inside messages.

struct RegionRecord {
  std::string code, name, host;
  uint16_t port = 0;
  void Visit(FieldVisitor& v) {
    v.Text("code", code, MAX_NAME_BYTES);
    v.Text("name", name, MAX_NAME_BYTES);
    v.Text("host", host, MAX_ADDRESS_BYTES);
    VisitUInt16(v, "port", port);
  }
};

// One room as the lobby sees it; the password itself never appears, only whether there is one.
struct RoomInfoRecord {
  std::string name;
  bool isOpen = true, isVisible = true, removed = false, hasPassword = false;
  uint32_t playerCount = 0, maxPlayers = 0;
  Table properties;  // the lobby-visible properties only
  void Visit(FieldVisitor& v) {
    v.Text("name", name, MAX_NAME_BYTES);
    v.Bool("isOpen", isOpen);
    v.Bool("isVisible", isVisible);
    v.Bool("removed", removed);
    v.Bool("hasPassword", hasPassword);
    v.UInt("playerCount", playerCount, MAX_ROOM_MEMBERS);
    v.UInt("maxPlayers", maxPlayers, MAX_ROOM_MEMBERS);
    v.Props("properties", properties, MAX_LOBBY_KEYS);
  }
};

enum class RpcTargetCode : uint8_t { All = 0, Others = 1, MasterClient = 2, Player = 3 };

// RoomSettings mask bits.
inline constexpr uint32_t SETTING_OPEN = 1, SETTING_VISIBLE = 2, SETTING_MAX_PLAYERS = 4,
                          SETTING_PASSWORD = 8, SETTING_LOBBY_KEYS = 16, SETTING_ALL = 31;

// Role bits announced in the Welcome.
inline constexpr uint32_t ROLE_NAME = 1, ROLE_MASTER = 2, ROLE_GAME = 4;

#define ROOMNET_MESSAGE(NAME, KIND_VALUE, SENDER_VALUE, CHANNEL_VALUE) \
  static constexpr uint8_t KIND = KIND_VALUE;                          \
  static constexpr const char* NAME_TEXT = #NAME;                      \
  static constexpr Sender SENDER = Sender::SENDER_VALUE;               \
  static constexpr Channel CHANNEL = Channel::CHANNEL_VALUE;

// --- Connection ------------------------------------------------------------------------------------

struct Hello {
  ROOMNET_MESSAGE(Hello, 1, Client, Reliable)
  uint16_t version = PROTOCOL_VERSION;
  std::string appId, userId, nickname;
  void Visit(FieldVisitor& v) {
    VisitUInt16(v, "version", version);
    v.Text("appId", appId, MAX_NAME_BYTES);
    v.Text("userId", userId, MAX_USER_ID_BYTES);
    v.Text("nickname", nickname, MAX_NAME_BYTES);
  }
};

struct Welcome {
  ROOMNET_MESSAGE(Welcome, 2, Server, Reliable)
  uint16_t version = PROTOCOL_VERSION;
  uint32_t roles = 0;
  std::string regionCode, userId;
  void Visit(FieldVisitor& v) {
    VisitUInt16(v, "version", version);
    v.UInt("roles", roles, 7);
    v.Text("regionCode", regionCode, MAX_NAME_BYTES);
    v.Text("userId", userId, MAX_USER_ID_BYTES);
  }
};

struct Ping {
  ROOMNET_MESSAGE(Ping, 3, Client, Reliable)
  uint32_t clientTime = 0;
  void Visit(FieldVisitor& v) { v.UInt("clientTime", clientTime, 0xFFFFFFFFu); }
};

struct Pong {
  ROOMNET_MESSAGE(Pong, 4, Server, Reliable)
  uint32_t clientTime = 0, serverTime = 0;
  void Visit(FieldVisitor& v) {
    v.UInt("clientTime", clientTime, 0xFFFFFFFFu);
    v.UInt("serverTime", serverTime, 0xFFFFFFFFu);
  }
};

// --- Name server -----------------------------------------------------------------------------------

struct GetRegions {
  ROOMNET_MESSAGE(GetRegions, 10, Client, Reliable)
  void Visit(FieldVisitor&) {}
};

struct RegionList {
  ROOMNET_MESSAGE(RegionList, 11, Server, Reliable)
  std::vector<RegionRecord> regions;
  void Visit(FieldVisitor& v) { VisitList(v, "regions", regions, MAX_REGIONS); }
};

// --- Master: lobby, matchmaking, statistics --------------------------------------------------------

struct JoinLobby {
  ROOMNET_MESSAGE(JoinLobby, 20, Client, Reliable)
  void Visit(FieldVisitor&) {}
};

struct LeaveLobby {
  ROOMNET_MESSAGE(LeaveLobby, 21, Client, Reliable)
  void Visit(FieldVisitor&) {}
};

struct LobbyJoined {
  ROOMNET_MESSAGE(LobbyJoined, 22, Server, Reliable)
  void Visit(FieldVisitor&) {}
};

struct LobbyLeft {
  ROOMNET_MESSAGE(LobbyLeft, 23, Server, Reliable)
  void Visit(FieldVisitor&) {}
};

// The whole list right after joining the lobby (full), then the rooms that changed.
struct RoomList {
  ROOMNET_MESSAGE(RoomList, 24, Server, Reliable)
  bool full = false;
  std::vector<RoomInfoRecord> rooms;
  void Visit(FieldVisitor& v) {
    v.Bool("full", full);
    VisitList(v, "rooms", rooms, MAX_ROOMS_PER_LIST_MESSAGE);
  }
};

struct Statistics {
  ROOMNET_MESSAGE(Statistics, 25, Server, Reliable)
  uint32_t playersOnServer = 0, playersInRooms = 0, playersOnMaster = 0, rooms = 0;
  void Visit(FieldVisitor& v) {
    v.UInt("playersOnServer", playersOnServer, 0xFFFFFFFFu);
    v.UInt("playersInRooms", playersInRooms, 0xFFFFFFFFu);
    v.UInt("playersOnMaster", playersOnMaster, 0xFFFFFFFFu);
    v.UInt("rooms", rooms, 0xFFFFFFFFu);
  }
};

struct CreateRoom {
  ROOMNET_MESSAGE(CreateRoom, 30, Client, Reliable)
  std::string name;         // empty: the server picks a unique one
  uint32_t maxPlayers = 0;  // 0: the server's limit
  bool isOpen = true, isVisible = true, publishUserId = false;
  std::string password;  // empty: none
  std::vector<std::string> lobbyKeys;
  Table properties, playerProperties;
  std::string ticket;  // the master's admission when the room is placed on another game server
  void Visit(FieldVisitor& v) {
    v.Text("name", name, MAX_NAME_BYTES);
    v.UInt("maxPlayers", maxPlayers, MAX_ROOM_MEMBERS);
    v.Bool("isOpen", isOpen);
    v.Bool("isVisible", isVisible);
    v.Bool("publishUserId", publishUserId);
    v.Text("password", password, MAX_NAME_BYTES);
    v.TextList("lobbyKeys", lobbyKeys, MAX_LOBBY_KEYS, MAX_NAME_BYTES);
    v.Props("properties", properties, MAX_TABLE_ENTRIES);
    v.Props("playerProperties", playerProperties, MAX_TABLE_ENTRIES);
    v.Text("ticket", ticket, MAX_NAME_BYTES);
  }
};

struct JoinRoom {
  ROOMNET_MESSAGE(JoinRoom, 31, Client, Reliable)
  std::string name, password;
  Table playerProperties;
  std::string ticket;
  void Visit(FieldVisitor& v) {
    v.Text("name", name, MAX_NAME_BYTES);
    v.Text("password", password, MAX_NAME_BYTES);
    v.Props("playerProperties", playerProperties, MAX_TABLE_ENTRIES);
    v.Text("ticket", ticket, MAX_NAME_BYTES);
  }
};

struct JoinRandomRoom {
  ROOMNET_MESSAGE(JoinRandomRoom, 32, Client, Reliable)
  Table expected;
  uint32_t maxPlayers = 0;  // 0: any capacity
  Table playerProperties;
  void Visit(FieldVisitor& v) {
    v.Props("expected", expected, MAX_LOBBY_KEYS);
    v.UInt("maxPlayers", maxPlayers, MAX_ROOM_MEMBERS);
    v.Props("playerProperties", playerProperties, MAX_TABLE_ENTRIES);
  }
};

// The room was placed on another game server: connect there and repeat the operation with the ticket.
struct JoinGameServer {
  ROOMNET_MESSAGE(JoinGameServer, 33, Server, Reliable)
  std::string host;
  uint16_t port = 0;
  std::string ticket;
  uint8_t operation = 0;
  std::string roomName;
  void Visit(FieldVisitor& v) {
    v.Text("host", host, MAX_ADDRESS_BYTES);
    VisitUInt16(v, "port", port);
    v.Text("ticket", ticket, MAX_NAME_BYTES);
    VisitUInt8(v, "operation", operation, 12);
    v.Text("roomName", roomName, MAX_NAME_BYTES);
  }
};

struct Refused {
  ROOMNET_MESSAGE(Refused, 34, Server, Reliable)
  uint8_t operation = 0;
  uint16_t code = 0;
  std::string message;
  int32_t subject = 0;  // the view id or actor the refused operation named, 0 when none
  void Visit(FieldVisitor& v) {
    VisitUInt8(v, "operation", operation, 13);
    VisitUInt16(v, "code", code);
    v.Text("message", message, MAX_MESSAGE_TEXT_BYTES);
    v.Int("subject", subject);
  }
};

// --- Game server: room operations from a member ----------------------------------------------------

struct LeaveRoom {
  ROOMNET_MESSAGE(LeaveRoom, 40, Client, Reliable)
  void Visit(FieldVisitor&) {}
};

struct SetRoomProperties {
  ROOMNET_MESSAGE(SetRoomProperties, 41, Client, Reliable)
  Table properties;  // a null value removes the key
  void Visit(FieldVisitor& v) { v.Props("properties", properties, MAX_TABLE_ENTRIES); }
};

struct SetPlayerProperties {
  ROOMNET_MESSAGE(SetPlayerProperties, 42, Client, Reliable)
  int32_t actor = 0;
  Table properties;
  void Visit(FieldVisitor& v) {
    v.Int("actor", actor);
    v.Props("properties", properties, MAX_TABLE_ENTRIES);
  }
};

struct SetRoomSettings {
  ROOMNET_MESSAGE(SetRoomSettings, 43, Client, Reliable)
  uint32_t mask = 0;  // SETTING_* bits: which of the fields below apply
  bool isOpen = true, isVisible = true;
  uint32_t maxPlayers = 0;
  std::string password;
  std::vector<std::string> lobbyKeys;
  void Visit(FieldVisitor& v) {
    v.UInt("mask", mask, SETTING_ALL);
    v.Bool("isOpen", isOpen);
    v.Bool("isVisible", isVisible);
    v.UInt("maxPlayers", maxPlayers, MAX_ROOM_MEMBERS);
    v.Text("password", password, MAX_NAME_BYTES);
    v.TextList("lobbyKeys", lobbyKeys, MAX_LOBBY_KEYS, MAX_NAME_BYTES);
  }
};

struct SetMasterClient {
  ROOMNET_MESSAGE(SetMasterClient, 44, Client, Reliable)
  int32_t actor = 0;
  void Visit(FieldVisitor& v) { v.Int("actor", actor); }
};

struct Rpc {
  ROOMNET_MESSAGE(Rpc, 45, Client, Reliable)
  int32_t viewId = 0;
  std::string method;
  uint8_t target = 0;  // RpcTargetCode
  int32_t targetActor = 0;
  bool deliveredLocally = false;  // the sender already ran it on itself
  Array args;
  void Visit(FieldVisitor& v) {
    v.Int("viewId", viewId);
    v.Text("method", method, MAX_NAME_BYTES);
    VisitUInt8(v, "target", target, 3);
    v.Int("targetActor", targetActor);
    v.Bool("deliveredLocally", deliveredLocally);
    v.Values("args", args, MAX_RPC_ARGS);
  }
};

struct Instantiate {
  ROOMNET_MESSAGE(Instantiate, 46, Client, Reliable)
  int32_t viewId = 0;
  std::string templateName;
  Vec3 position;
  Quat rotation;
  bool roomObject = false;
  Array data;
  void Visit(FieldVisitor& v) {
    v.Int("viewId", viewId);
    v.Text("templateName", templateName, MAX_NAME_BYTES);
    v.Position("position", position);
    v.Rotation("rotation", rotation);
    v.Bool("roomObject", roomObject);
    v.Values("data", data, MAX_INSTANTIATE_DATA_ITEMS);
  }
};

struct Destroy {
  ROOMNET_MESSAGE(Destroy, 47, Client, Reliable)
  int32_t viewId = 0;
  void Visit(FieldVisitor& v) { v.Int("viewId", viewId); }
};

struct LoadLevel {
  ROOMNET_MESSAGE(LoadLevel, 48, Client, Reliable)
  std::string level;
  void Visit(FieldVisitor& v) { v.Text("level", level, MAX_NAME_BYTES); }
};

// A transform stream update; the same layout both ways, so the server forwards the bytes it received.
struct Stream {
  ROOMNET_MESSAGE(Stream, 49, Either, Unreliable)
  int32_t viewId = 0;
  uint32_t sequence = 0;  // per view, newest wins
  Array data;
  void Visit(FieldVisitor& v) {
    v.Int("viewId", viewId);
    v.UInt("sequence", sequence, 0xFFFFFFFFu);
    v.Values("data", data, MAX_STREAM_ITEMS);
  }
};

// Takes back the slot of a member whose connection dropped, with the ticket the room handed it.
struct RejoinRoom {
  ROOMNET_MESSAGE(RejoinRoom, 50, Client, Reliable)
  std::string name, ticket;
  void Visit(FieldVisitor& v) {
    v.Text("name", name, MAX_NAME_BYTES);
    v.Text("ticket", ticket, MAX_NAME_BYTES);
  }
};

// Asks for rejoin tickets on a connection that speaks the legacy protocol, which is handed none
// unasked: a peer that never asks is treated as before tickets existed (a drop is a leave).
struct AskRejoinTickets {
  ROOMNET_MESSAGE(AskRejoinTickets, 51, Client, Reliable)
  void Visit(FieldVisitor&) {}
};

// --- Game server: what members receive -------------------------------------------------------------

struct RoomJoined {
  ROOMNET_MESSAGE(RoomJoined, 60, Server, Reliable)
  bool created = false;
  std::string name;
  int32_t actor = 0, masterActor = 0;
  uint32_t maxPlayers = 0;
  bool isOpen = true, isVisible = true, hasPassword = false, publishUserId = false;
  std::vector<std::string> lobbyKeys;
  Table properties;
  std::string level;
  void Visit(FieldVisitor& v) {
    v.Bool("created", created);
    v.Text("name", name, MAX_NAME_BYTES);
    v.Int("actor", actor);
    v.Int("masterActor", masterActor);
    v.UInt("maxPlayers", maxPlayers, MAX_ROOM_MEMBERS);
    v.Bool("isOpen", isOpen);
    v.Bool("isVisible", isVisible);
    v.Bool("hasPassword", hasPassword);
    v.Bool("publishUserId", publishUserId);
    v.TextList("lobbyKeys", lobbyKeys, MAX_LOBBY_KEYS, MAX_NAME_BYTES);
    v.Props("properties", properties, MAX_TABLE_ENTRIES);
    v.Text("level", level, MAX_NAME_BYTES);
  }
};

// A member: part of the join snapshot (entered = false) or one who just entered.
struct RoomMember {
  ROOMNET_MESSAGE(RoomMember, 61, Server, Reliable)
  bool entered = false;
  int32_t actor = 0;
  std::string userId, nickname;
  Table properties;
  void Visit(FieldVisitor& v) {
    v.Bool("entered", entered);
    v.Int("actor", actor);
    v.Text("userId", userId, MAX_USER_ID_BYTES);
    v.Text("nickname", nickname, MAX_NAME_BYTES);
    v.Props("properties", properties, MAX_TABLE_ENTRIES);
  }
};

// Ends the join snapshot (room, members, then the room's objects follow as Spawned).
struct RoomReady {
  ROOMNET_MESSAGE(RoomReady, 62, Server, Reliable)
  void Visit(FieldVisitor&) {}
};

struct PlayerLeft {
  ROOMNET_MESSAGE(PlayerLeft, 63, Server, Reliable)
  int32_t actor = 0;
  void Visit(FieldVisitor& v) { v.Int("actor", actor); }
};

struct MasterChanged {
  ROOMNET_MESSAGE(MasterChanged, 64, Server, Reliable)
  int32_t actor = 0;
  void Visit(FieldVisitor& v) { v.Int("actor", actor); }
};

struct RoomPropertiesChanged {
  ROOMNET_MESSAGE(RoomPropertiesChanged, 65, Server, Reliable)
  int32_t sender = 0;
  Table properties;  // the changed pairs; null means removed
  void Visit(FieldVisitor& v) {
    v.Int("sender", sender);
    v.Props("properties", properties, MAX_TABLE_ENTRIES);
  }
};

struct PlayerPropertiesChanged {
  ROOMNET_MESSAGE(PlayerPropertiesChanged, 66, Server, Reliable)
  int32_t sender = 0, actor = 0;
  Table properties;
  void Visit(FieldVisitor& v) {
    v.Int("sender", sender);
    v.Int("actor", actor);
    v.Props("properties", properties, MAX_TABLE_ENTRIES);
  }
};

struct RoomSettingsChanged {
  ROOMNET_MESSAGE(RoomSettingsChanged, 67, Server, Reliable)
  bool isOpen = true, isVisible = true, hasPassword = false;
  uint32_t maxPlayers = 0;
  std::vector<std::string> lobbyKeys;
  void Visit(FieldVisitor& v) {
    v.Bool("isOpen", isOpen);
    v.Bool("isVisible", isVisible);
    v.Bool("hasPassword", hasPassword);
    v.UInt("maxPlayers", maxPlayers, MAX_ROOM_MEMBERS);
    v.TextList("lobbyKeys", lobbyKeys, MAX_LOBBY_KEYS, MAX_NAME_BYTES);
  }
};

struct RpcCall {
  ROOMNET_MESSAGE(RpcCall, 68, Server, Reliable)
  int32_t sender = 0, viewId = 0;
  std::string method;
  Array args;
  void Visit(FieldVisitor& v) {
    v.Int("sender", sender);
    v.Int("viewId", viewId);
    v.Text("method", method, MAX_NAME_BYTES);
    v.Values("args", args, MAX_RPC_ARGS);
  }
};

struct Spawned {
  ROOMNET_MESSAGE(Spawned, 69, Server, Reliable)
  int32_t viewId = 0, owner = 0;  // owner 0: a room object
  std::string templateName;
  Vec3 position;
  Quat rotation;
  Array data;
  void Visit(FieldVisitor& v) {
    v.Int("viewId", viewId);
    v.Int("owner", owner);
    v.Text("templateName", templateName, MAX_NAME_BYTES);
    v.Position("position", position);
    v.Rotation("rotation", rotation);
    v.Values("data", data, MAX_INSTANTIATE_DATA_ITEMS);
  }
};

struct Despawned {
  ROOMNET_MESSAGE(Despawned, 70, Server, Reliable)
  int32_t viewId = 0;
  void Visit(FieldVisitor& v) { v.Int("viewId", viewId); }
};

struct LevelChanged {
  ROOMNET_MESSAGE(LevelChanged, 71, Server, Reliable)
  std::string level;
  void Visit(FieldVisitor& v) { v.Text("level", level, MAX_NAME_BYTES); }
};

struct RoomLeft {
  ROOMNET_MESSAGE(RoomLeft, 72, Server, Reliable)
  void Visit(FieldVisitor&) {}
};

// The one-time ticket for taking this member's slot back after a drop (RejoinRoom); follows every
// join and rejoin. Empty when the room keeps no slots for dropped members.
struct RejoinTicket {
  ROOMNET_MESSAGE(RejoinTicket, 73, Server, Reliable)
  std::string ticket;
  uint32_t graceMs = 0;  // how long the slot is kept after a drop
  void Visit(FieldVisitor& v) {
    v.Text("ticket", ticket, MAX_NAME_BYTES);
    v.UInt("graceMs", graceMs, 0xFFFFFFFFu);
  }
};

// A member's connection dropped (active = false: its slot, properties and objects are kept for the
// grace period) or it came back (active = true).
struct MemberActivity {
  ROOMNET_MESSAGE(MemberActivity, 74, Server, Reliable)
  int32_t actor = 0;
  bool active = false;
  void Visit(FieldVisitor& v) {
    v.Int("actor", actor);
    v.Bool("active", active);
  }
};

// How many of a member's room writes (the reliable in-room operations: properties, settings, master
// hand-over, remote calls, instantiation, destruction, level loads) its room has taken in since it
// joined. Answers its pings when the number moved, and follows a rejoin snapshot so that the member
// sends again, in order, what its lost connection never delivered.
struct WritesTaken {
  ROOMNET_MESSAGE(WritesTaken, 75, Server, Reliable)
  uint32_t count = 0;
  void Visit(FieldVisitor& v) { v.UInt("count", count, 0xFFFFFFFFu); }
};

// --- Between a game server and its master ----------------------------------------------------------

struct RegisterGameServer {
  ROOMNET_MESSAGE(RegisterGameServer, 80, Client, Reliable)
  std::string secret, host;
  uint16_t port = 0;
  void Visit(FieldVisitor& v) {
    v.Text("secret", secret, MAX_USER_ID_BYTES);
    v.Text("host", host, MAX_ADDRESS_BYTES);
    VisitUInt16(v, "port", port);
  }
};

struct GameServerAccepted {
  ROOMNET_MESSAGE(GameServerAccepted, 81, Server, Reliable)
  uint32_t serverId = 0;
  void Visit(FieldVisitor& v) { v.UInt("serverId", serverId, 0xFFFFFFFFu); }
};

struct GameServerLoad {
  ROOMNET_MESSAGE(GameServerLoad, 82, Client, Reliable)
  uint32_t players = 0, rooms = 0;
  void Visit(FieldVisitor& v) {
    v.UInt("players", players, 0xFFFFFFFFu);
    v.UInt("rooms", rooms, 0xFFFFFFFFu);
  }
};

struct GameServerRooms {
  ROOMNET_MESSAGE(GameServerRooms, 83, Client, Reliable)
  std::vector<RoomInfoRecord> rooms;  // changed rooms; removed ones carry the flag
  void Visit(FieldVisitor& v) { VisitList(v, "rooms", rooms, MAX_ROOMS_PER_LIST_MESSAGE); }
};

struct ExpectClient {
  ROOMNET_MESSAGE(ExpectClient, 84, Server, Reliable)
  std::string ticket, userId;
  uint8_t operation = 0;
  std::string roomName;
  void Visit(FieldVisitor& v) {
    v.Text("ticket", ticket, MAX_NAME_BYTES);
    v.Text("userId", userId, MAX_USER_ID_BYTES);
    VisitUInt8(v, "operation", operation, 12);
    v.Text("roomName", roomName, MAX_NAME_BYTES);
  }
};

struct TicketReady {
  ROOMNET_MESSAGE(TicketReady, 85, Client, Reliable)
  std::string ticket;
  void Visit(FieldVisitor& v) { v.Text("ticket", ticket, MAX_NAME_BYTES); }
};

// The game server takes no new rooms from now on (it is winding down to stop); its rooms stay listed
// and joinable until they close.
struct GameServerDraining {
  ROOMNET_MESSAGE(GameServerDraining, 86, Client, Reliable)
  void Visit(FieldVisitor&) {}
};

#undef ROOMNET_MESSAGE

// clang-format off
#define ROOMNET_FOR_EACH_MESSAGE(X)                                                                   \
  X(Hello) X(Welcome) X(Ping) X(Pong)                                                                 \
  X(GetRegions) X(RegionList)                                                                         \
  X(JoinLobby) X(LeaveLobby) X(LobbyJoined) X(LobbyLeft) X(RoomList) X(Statistics)                    \
  X(CreateRoom) X(JoinRoom) X(JoinRandomRoom) X(JoinGameServer) X(Refused)                            \
  X(LeaveRoom) X(SetRoomProperties) X(SetPlayerProperties) X(SetRoomSettings) X(SetMasterClient)      \
  X(Rpc) X(Instantiate) X(Destroy) X(LoadLevel) X(Stream) X(RejoinRoom) X(AskRejoinTickets)          \
  X(RoomJoined) X(RoomMember) X(RoomReady) X(PlayerLeft) X(MasterChanged) X(RoomPropertiesChanged)    \
  X(PlayerPropertiesChanged) X(RoomSettingsChanged) X(RpcCall) X(Spawned) X(Despawned)                \
  X(LevelChanged) X(RoomLeft) X(RejoinTicket) X(MemberActivity) X(WritesTaken)                        \
  X(RegisterGameServer) X(GameServerAccepted) X(GameServerLoad) X(GameServerRooms) X(ExpectClient)    \
  X(TicketReady) X(GameServerDraining)
// clang-format on

#define ROOMNET_VARIANT_ENTRY(NAME) , NAME
// Any one decoded message; std::monostate stands for none.
using AnyMessage = std::variant<std::monostate ROOMNET_FOR_EACH_MESSAGE(ROOMNET_VARIANT_ENTRY)>;
#undef ROOMNET_VARIANT_ENTRY

}  // namespace roomnet
