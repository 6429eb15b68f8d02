#pragma once

#include <cstdint>
#include <string>

namespace roomnet {

// Why a connection ended. Names are UpperCamel because screens show them with spaces before the
// capitals ("ClientTimeout" reads "Client Timeout"). Values travel as the disconnect data.
enum class DisconnectCause : uint32_t {
  None = 0,
  DisconnectByClientLogic = 1,  // this client asked to disconnect
  ClientTimeout = 2,            // this client heard nothing from the server for too long
  ServerTimeout = 3,            // the server heard nothing from this client for too long
  DisconnectByServerLogic = 4,  // the server ended the connection (e.g. handshake not completed)
  ExceptionOnConnect = 5,       // the server could not be reached
  ServerFull = 6,               // the server has no room for another connection
  InvalidRegion = 7,            // the requested region is not listed by the name server
  InvalidProtocolVersion = 8,   // the handshake spoke a protocol version the server does not accept
  InvalidAuthentication = 9,    // wrong application id, or a game server with a wrong secret
  MalformedMessages = 10,       // the client kept sending messages that could not be decoded
  TooManyMessages = 11,         // the client kept sending faster than its rate limit
  ServerShutdown = 12,          // the server is stopping
};

const char* CauseName(DisconnectCause cause);
// Maps the number received with a disconnect to a cause; unknown numbers read as DisconnectByServerLogic.
DisconnectCause CauseFromWire(uint32_t value);

// Why the server refused a room operation; each travels as a 16-bit code with a message.
enum class RoomError : uint16_t {
  None = 0,
  RoomFull = 1,
  RoomClosed = 2,
  RoomNotFound = 3,
  RoomNameTaken = 4,
  NoMatchFound = 5,
  WrongPassword = 6,
  InvalidRequest = 7,  // a field out of range, e.g. a capacity above the limit
  NotAllowed = 8,      // the sender may not do this (not the master client, not the owner)
  NotInRoom = 9,
  AlreadyInRoom = 10,
  NoGameServer = 11,   // the master has nowhere to place a new room
  InvalidTicket = 12,  // a game server was reached without the master's admission
  PropertiesTooLarge = 13,
  ViewIdInUse = 14,
  TooManyObjects = 15,
  ServerFull = 16,       // the server is at its measured capacity and takes no new members or rooms
  TooManyAttempts = 17,  // wrong passwords too often: the next try is only checked after a pause
};

const char* RoomErrorName(RoomError error);

// The operation a refusal answers.
enum class Operation : uint8_t {
  None = 0,
  CreateRoom = 1,
  JoinRoom = 2,
  JoinRandomRoom = 3,
  LeaveRoom = 4,
  SetRoomProperties = 5,
  SetPlayerProperties = 6,
  SetRoomSettings = 7,
  SetMasterClient = 8,
  Instantiate = 9,
  Destroy = 10,
  LoadLevel = 11,
  JoinLobby = 12,
  RejoinRoom = 13,
};

const char* OperationName(Operation op);

}  // namespace roomnet
