/*
 * Visits the authored fields of a level-up stat offer and draws a match reward by weight.
 */
#include "game/data/CharacterAttributes.h"

#include "engine/core/Fields.h"
#include "game/data/MatchReward.h"
#include "game/economy/WeightedRandomizer.h"

namespace game {

void CharacterAttributes::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, title);
  ARENA_FIELD(v, description);
  ARENA_FIELD(v, icon);
  ARENA_FIELD(v, randomWeight);
  ARENA_FIELD(v, stats);
}

ARENA_REGISTER_ASSET(CharacterAttributes, engine::DataAsset);

AdsReward MatchReward::RandomReward() const {
  std::vector<std::pair<size_t, int>> weights;
  // Each reward's position is paired with its weight, so the draw yields an index into rewards
  // rather than a copied reward.
  for (size_t i = 0; i < rewards.size(); ++i) weights.emplace_back(i, rewards[i].randomWeight);
  auto pick = WeightedChoices<size_t>(std::move(weights)).TakeOne();
  return pick ? rewards[*pick] : AdsReward{};
}

}  // namespace game
