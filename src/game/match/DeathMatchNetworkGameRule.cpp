#include "game/match/DeathMatchNetworkGameRule.h"

#include "engine/core/Fields.h"

namespace game {

void DeathMatchNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
}

ARENA_REGISTER_ASSET(DeathMatchNetworkGameRule, IONetworkGameRule);

}  // namespace game
