#include "game/data/GameRuleData.h"

#include "engine/core/Fields.h"

namespace game {

void GameRuleData::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, title);
  ARENA_FIELD(v, description);
  ARENA_FIELD(v, defaultBotCount);
  ARENA_FIELD(v, defaultMatchTime);
  ARENA_FIELD(v, defaultMatchKill);
  ARENA_FIELD(v, defaultMatchScore);
}

void GameRuleData::InitData() {
  botCount = defaultBotCount;
  matchTime = defaultMatchTime;
  matchKill = defaultMatchKill;
  matchScore = defaultMatchScore;
}

// Content names only the concrete rules of match/; the record is what the catalogue holds.
ARENA_REGISTER_ASSET(GameRuleData, engine::DataAsset);

}  // namespace game
