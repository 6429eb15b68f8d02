#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "game/data/MatchReward.h"
#include "game/match/IONetworkGameRule.h"

namespace engine {
class Component;
class World;
}  // namespace engine

namespace game {

class IBattleRoyaleZone;

// Last one standing in a shrinking zone, topped up with bots when the drop starts; rewards by finishing
// rank. Characters spawn only while the zone controller waits for players; the match ends when at most
// one character is alive and everyone has spawned, and the survivor is told it ranked first.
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

  bool RespawnCharacter(BaseNetworkGameCharacter& character, const engine::NetArray& extraParams) override;
  // Called by the zone controller when the drop starts: up to fillBots bots, no teams.
  void AddBots() override;
  void AdjustBots() override {}
  void OnStartMaster(BaseNetworkGameManager& manager) override;
  void OnUpdate() override;
  // The local player's finishing rank, from its rank result.
  void SetRewards(int32_t rank);

 private:
  IBattleRoyaleZone* Zone(engine::World& world);

  engine::Ref<engine::Component> zone_;  // the scene's zone controller, once found
};

}  // namespace game
