/*
 * Lists the authored fields of the game rules and sets up their working limits. Each derived
 * VisitFields calls its parent's first and then adds its own fields, while InitData copies the
 * defaults into the values a match uses.
 */
#include "game/network/BaseNetworkGameRule.h"

#include "engine/core/Fields.h"
#include "game/data/WeaponData.h"

namespace game {

// Only the defaults are listed; botCount, matchTime, matchKill and matchScore are left out because
// InitData fills them.
void BaseNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, title);
  ARENA_FIELD(v, description);
  ARENA_FIELD(v, defaultBotCount);
  ARENA_FIELD(v, defaultMatchTime);
  ARENA_FIELD(v, defaultMatchKill);
  ARENA_FIELD(v, defaultMatchScore);
}

// Calling this again discards limits chosen since the last call: a matchTime changed from 300 to
// 600 goes back to 300.
void BaseNetworkGameRule::InitData() {
  botCount = defaultBotCount;
  matchTime = defaultMatchTime;
  matchKill = defaultMatchKill;
  matchScore = defaultMatchScore;
}

void IONetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  BaseNetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, uiGameplayTemplate);
  ARENA_FIELD(v, overrideCharacterTemplate);
  ARENA_FIELD(v, overrideBotTemplate);
  ARENA_FIELD(v, startWeapons);
}

void DeathMatchNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
}

void TeamDeathMatchNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
}

void BattleRoyaleNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
  ARENA_FIELD(v, fillBots);
}

// The base is abstract in play (it cannot make bots); content names only the concrete rules.
ARENA_REGISTER_ASSET(BaseNetworkGameRule, engine::DataAsset);
// The second argument names the direct parent class, matching the inheritance in the header.
ARENA_REGISTER_ASSET(IONetworkGameRule, BaseNetworkGameRule);
ARENA_REGISTER_ASSET(DeathMatchNetworkGameRule, IONetworkGameRule);
ARENA_REGISTER_ASSET(TeamDeathMatchNetworkGameRule, IONetworkGameRule);
ARENA_REGISTER_ASSET(BattleRoyaleNetworkGameRule, IONetworkGameRule);

}  // namespace game
