#pragma once
#include <vector>

#include "game/data/MatchReward.h"
#include "game/match/IONetworkGameRule.h"

namespace game {

// Free-for-all with a time and a kill limit; rewards by finishing rank.
// A respawn resets progress but keeps score and counters; leaving the room hands the local player's
// last rank to the match reward handler.
class DeathMatchNetworkGameRule : public IONetworkGameRule {
 public:
  std::vector<MatchReward> rewards;  // by finishing rank

  void VisitFields(engine::FieldVisitor& v) override;
  bool HasOptionBotCount() const override { return true; }
  bool HasOptionMatchTime() const override { return true; }
  bool HasOptionMatchKill() const override { return true; }
  bool ShowZeroScoreWhenDead() const override { return false; }
  bool ShowZeroKillCountWhenDead() const override { return false; }
  bool ShowZeroAssistCountWhenDead() const override { return false; }
  bool ShowZeroDieCountWhenDead() const override { return false; }

  bool RespawnCharacter(BaseNetworkGameCharacter& character, const engine::NetArray& extraParams) override;
  void OnStopConnection(BaseNetworkGameManager& manager) override;
};

}  // namespace game
