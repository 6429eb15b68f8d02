#pragma once
// One possible reward of a rewarded video or of a match rank: currencies and products granted
// together, with its weight among the rewards it is drawn from.
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/core/Fields.h"
#include "game/economy/InGameCurrency.h"
#include "game/economy/InGameProductData.h"

namespace game {

struct AdsReward {
  std::vector<InGameCurrency> currencies;
  std::vector<engine::AssetRef<InGameProductData>> items;
  int randomWeight = 0;

  void VisitFields(engine::FieldVisitor& v) {
    ARENA_FIELD(v, currencies);
    ARENA_FIELD(v, items);
    ARENA_FIELD(v, randomWeight);
  }
};

}  // namespace game
