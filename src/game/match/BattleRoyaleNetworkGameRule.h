#pragma once
#include <vector>

#include "game/data/MatchReward.h"
#include "game/match/IONetworkGameRule.h"

namespace game {

// Last one standing in a shrinking zone, topped up with bots; rewards by finishing rank.
class BattleRoyaleNetworkGameRule : public IONetworkGameRule {
 public:
  std::vector<MatchReward> rewards;  // by finishing rank
  int fillBots = 10;
  void VisitFields(engine::FieldVisitor& v) override;
  bool HasOptionBotCount() const override { return false; }
  bool ShowZeroScoreWhenDead() const override { return false; }
  bool ShowZeroKillCountWhenDead() const override { return false; }
  bool ShowZeroAssistCountWhenDead() const override { return false; }
  bool ShowZeroDieCountWhenDead() const override { return false; }
};

}  // namespace game
