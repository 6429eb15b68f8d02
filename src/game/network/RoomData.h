#pragma once
// One room property value written on this client: what was written last, when, and whether it still
// has to be sent (only the master client sends, at most once per update interval).
#include "engine/network/NetworkTypes.h"

namespace game {

struct RoomData {
  bool HasUpdate = false;
  double SetDataTime = 0;  // unscaled seconds
  engine::NetValue Data;
};

}  // namespace game
