/*
 * Turns the protocol's numeric codes into fixed text, and a received disconnect number into a
 * DisconnectCause. The three name functions are plain switches that return string literals, so
 * callers never free the result and it stays valid for the whole run. They have no default case,
 * which lets a compiler that checks enum switches report an enumerator without a name. A number
 * off the wire goes through CauseFromWire first, and its result can then be passed to CauseName.
 */
#include "roomnet/protocol/Codes.h"

namespace roomnet {

const char* CauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None:
      return "None";
    case DisconnectCause::DisconnectByClientLogic:
      return "DisconnectByClientLogic";
    case DisconnectCause::ClientTimeout:
      return "ClientTimeout";
    case DisconnectCause::ServerTimeout:
      return "ServerTimeout";
    case DisconnectCause::DisconnectByServerLogic:
      return "DisconnectByServerLogic";
    case DisconnectCause::ExceptionOnConnect:
      return "ExceptionOnConnect";
    case DisconnectCause::ServerFull:
      return "ServerFull";
    case DisconnectCause::InvalidRegion:
      return "InvalidRegion";
    case DisconnectCause::InvalidProtocolVersion:
      return "InvalidProtocolVersion";
    case DisconnectCause::InvalidAuthentication:
      return "InvalidAuthentication";
    case DisconnectCause::MalformedMessages:
      return "MalformedMessages";
    case DisconnectCause::TooManyMessages:
      return "TooManyMessages";
    case DisconnectCause::ServerShutdown:
      return "ServerShutdown";
  }
  // Reached only by a value cast from a number outside the enum; the answer matches
  // CauseFromWire's fallback, so 40 reads the same through either function.
  return "DisconnectByServerLogic";
}

DisconnectCause CauseFromWire(uint32_t value) {
  // Relies on the causes running from 0 to 12 without gaps and on ServerShutdown being the last:
  // 12 passes, 13 falls back. A cause added after it must become the new bound, or it would be
  // read as DisconnectByServerLogic.
  if (value > static_cast<uint32_t>(DisconnectCause::ServerShutdown)) {
    return DisconnectCause::DisconnectByServerLogic;
  }
  return static_cast<DisconnectCause>(value);
}

// "ServerFull" is also a CauseName result, so the text alone does not tell a refused room
// operation from an ended connection.
const char* RoomErrorName(RoomError error) {
  switch (error) {
    case RoomError::None:
      return "None";
    case RoomError::RoomFull:
      return "RoomFull";
    case RoomError::RoomClosed:
      return "RoomClosed";
    case RoomError::RoomNotFound:
      return "RoomNotFound";
    case RoomError::RoomNameTaken:
      return "RoomNameTaken";
    case RoomError::NoMatchFound:
      return "NoMatchFound";
    case RoomError::WrongPassword:
      return "WrongPassword";
    case RoomError::InvalidRequest:
      return "InvalidRequest";
    case RoomError::NotAllowed:
      return "NotAllowed";
    case RoomError::NotInRoom:
      return "NotInRoom";
    case RoomError::AlreadyInRoom:
      return "AlreadyInRoom";
    case RoomError::NoGameServer:
      return "NoGameServer";
    case RoomError::InvalidTicket:
      return "InvalidTicket";
    case RoomError::PropertiesTooLarge:
      return "PropertiesTooLarge";
    case RoomError::ViewIdInUse:
      return "ViewIdInUse";
    case RoomError::TooManyObjects:
      return "TooManyObjects";
    case RoomError::ServerFull:
      return "ServerFull";
    case RoomError::TooManyAttempts:
      return "TooManyAttempts";
  }
  // Unlike CauseName, an unlisted number such as 18 is not folded into a real error.
  return "Unknown";
}

const char* OperationName(Operation op) {
  switch (op) {
    case Operation::None:
      return "None";
    case Operation::CreateRoom:
      return "CreateRoom";
    case Operation::JoinRoom:
      return "JoinRoom";
    case Operation::JoinRandomRoom:
      return "JoinRandomRoom";
    case Operation::LeaveRoom:
      return "LeaveRoom";
    case Operation::SetRoomProperties:
      return "SetRoomProperties";
    case Operation::SetPlayerProperties:
      return "SetPlayerProperties";
    case Operation::SetRoomSettings:
      return "SetRoomSettings";
    case Operation::SetMasterClient:
      return "SetMasterClient";
    case Operation::Instantiate:
      return "Instantiate";
    case Operation::Destroy:
      return "Destroy";
    case Operation::LoadLevel:
      return "LoadLevel";
    case Operation::JoinLobby:
      return "JoinLobby";
    case Operation::RejoinRoom:
      return "RejoinRoom";
  }
  return "Unknown";
}

}  // namespace roomnet
