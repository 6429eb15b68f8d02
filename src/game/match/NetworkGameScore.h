#pragma once
// One row of the score table: a character's view id, name, team and display values.
#include <cstdint>
#include <string>

namespace game {

struct NetworkGameScore {
  // Values per row on the wire: view id, name, team, score, kills, assists, deaths.
  static constexpr size_t WIRE_VALUES = 7;

  int32_t viewId = 0;
  std::string playerName;
  uint8_t team = 0;
  int32_t score = 0;
  int32_t killCount = 0;
  int32_t assistCount = 0;
  int32_t dieCount = 0;

  bool operator==(const NetworkGameScore&) const = default;
};

}  // namespace game
