#include "game/match/IONetworkGameRule.h"

#include "engine/core/Fields.h"
#include "game/data/WeaponData.h"

namespace game {

void IONetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  BaseNetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, uiGameplayTemplate);
  ARENA_FIELD(v, overrideCharacterTemplate);
  ARENA_FIELD(v, overrideBotTemplate);
  ARENA_FIELD(v, startWeapons);
}

ARENA_REGISTER_ASSET(IONetworkGameRule, BaseNetworkGameRule);

}  // namespace game
