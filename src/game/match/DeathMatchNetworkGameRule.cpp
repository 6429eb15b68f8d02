/*
 * Lets a free-for-all character come back at once with its progress reset, and turns the local
 * player's last rank into a reward when the connection stops.
 */
#include "game/match/DeathMatchNetworkGameRule.h"

#include "engine/core/Fields.h"
#include "game/match/MatchRewardHandler.h"
#include "game/network/BaseNetworkGameCharacter.h"

namespace game {

void DeathMatchNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
}

bool DeathMatchNetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter& character,
                                                 const engine::NetArray&) {
  ResetProgress(character);
  return true;
}

void DeathMatchNetworkGameRule::OnStopConnection(BaseNetworkGameManager& manager) {
  IONetworkGameRule::OnStopConnection(manager);
  // The rank comes from a static call, so no character has to be found here.
  MatchRewardHandler::SetRewards(BaseNetworkGameCharacter::LocalRank(), rewards);
}

ARENA_REGISTER_ASSET(DeathMatchNetworkGameRule, IONetworkGameRule);

}  // namespace game
