#pragma once
// One joinable room of the lobby's list, as the room screens show it.
#include <cstdint>
#include <string>

#include "engine/network/NetworkTypes.h"

namespace game {

struct NetworkDiscoveryData {
  std::string name;          // the service's room name, what JoinRoom takes
  std::string roomName;      // "R"
  std::string roomPassword;  // "RP": a marker, never the password itself
  std::string playerId;      // "Id"
  std::string playerName;    // "P"
  std::string sceneName;     // "S"
  uint8_t state = 0;         // "St"
  int32_t numPlayers = 0;
  int32_t maxPlayers = 0;
  // Filled by the network game manager.
  std::string gameRule;  // "G"
  int32_t botCount = 0, matchTime = 0, matchKill = 0, matchScore = 0;
  engine::NetTable fullProperties;  // every lobby-visible property

  bool hasPassword() const { return !roomPassword.empty(); }
};

}  // namespace game
