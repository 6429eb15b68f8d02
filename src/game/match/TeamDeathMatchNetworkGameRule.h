#pragma once
#include <vector>

#include "game/data/MatchReward.h"
#include "game/match/IONetworkGameRule.h"

namespace game {

// Two teams with a time and a kill limit; rewards by finishing rank.
class TeamDeathMatchNetworkGameRule : public IONetworkGameRule {
 public:
  std::vector<MatchReward> rewards;  // by finishing rank

  void VisitFields(engine::FieldVisitor& v) override;
  bool HasOptionBotCount() const override { return true; }
  bool HasOptionMatchTime() const override { return true; }
  bool HasOptionMatchKill() const override { return true; }
  bool IsTeamGameplay() const override { return true; }
  bool ShowZeroScoreWhenDead() const override { return false; }
  bool ShowZeroKillCountWhenDead() const override { return false; }
  bool ShowZeroAssistCountWhenDead() const override { return false; }
  bool ShowZeroDieCountWhenDead() const override { return false; }
};

}  // namespace game
