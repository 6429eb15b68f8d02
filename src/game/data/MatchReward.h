#pragma once
// The reward choices for one finishing rank; one is drawn by weight.
#include <vector>

#include "game/economy/AdsReward.h"

namespace game {

struct MatchReward {
  std::vector<AdsReward> rewards;
  void VisitFields(engine::FieldVisitor& v) { ARENA_FIELD(v, rewards); }
  // One of `rewards` drawn by weight; an empty reward when there are none.
  AdsReward RandomReward() const;
};

}  // namespace game
