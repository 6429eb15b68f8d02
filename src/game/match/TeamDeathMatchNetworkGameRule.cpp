/*
 * Adds two things to the base rule: respawning that clears a character's progress, and the
 * handover of the match rewards when the connection stops.
 */
#include "game/match/TeamDeathMatchNetworkGameRule.h"

#include "engine/core/Fields.h"
#include "game/match/MatchRewardHandler.h"
#include "game/network/BaseNetworkGameCharacter.h"

namespace game {

void TeamDeathMatchNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
}

bool TeamDeathMatchNetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter& character,
                                                     const engine::NetArray&) {
  ResetProgress(character);
  return true;
}

// The base class finishes its own stop work first. The rank is read at this moment and is 0 when
// no score table was built.
void TeamDeathMatchNetworkGameRule::OnStopConnection(BaseNetworkGameManager& manager) {
  IONetworkGameRule::OnStopConnection(manager);
  MatchRewardHandler::SetRewards(BaseNetworkGameCharacter::LocalRank(), rewards);
}

ARENA_REGISTER_ASSET(TeamDeathMatchNetworkGameRule, IONetworkGameRule);

}  // namespace game
