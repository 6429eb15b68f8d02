#pragma once
// The states and team numbers that travel in room and player custom properties, each as one byte.
#include <cstdint>

namespace game {

// Player property "St" of each member, written by the member itself.
enum class PlayerState : uint8_t { NotReady = 0, Ready = 1 };

// Room property "St", written by the master client; a room never returns to Waiting.
enum class RoomState : uint8_t { Waiting = 0, Playing = 1 };

// Player property "T" for players, room property "BT" for bots.
inline constexpr uint8_t TEAM_NONE = 0;
inline constexpr uint8_t TEAM_A = 1;
inline constexpr uint8_t TEAM_B = 2;

}  // namespace game
