#include "game/match/TeamDeathMatchNetworkGameRule.h"

#include "engine/core/Fields.h"

namespace game {

void TeamDeathMatchNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
}

ARENA_REGISTER_ASSET(TeamDeathMatchNetworkGameRule, IONetworkGameRule);

}  // namespace game
