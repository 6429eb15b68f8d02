#include "game/match/BattleRoyaleNetworkGameRule.h"

#include "engine/core/Fields.h"

namespace game {

void BattleRoyaleNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
  ARENA_FIELD(v, fillBots);
}

ARENA_REGISTER_ASSET(BattleRoyaleNetworkGameRule, IONetworkGameRule);

}  // namespace game
