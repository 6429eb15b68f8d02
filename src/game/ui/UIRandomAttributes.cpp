/*
 * Fills a row of offer entries by a weighted draw without replacement. The overload without
 * arguments gathers the match's offers and passes them on; the other draws once per entry and
 * shows or hides it by the outcome.
 */
#include "game/ui/UIRandomAttributes.h"

#include <algorithm>
#include <utility>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/data/CharacterAttributes.h"
#include "game/economy/WeightedRandomizer.h"
#include "game/match/GameplayManager.h"
#include "game/ui/UIRandomAttribute.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIRandomAttributes);

void UIRandomAttributes::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, randomAttributes);
}

void UIRandomAttributes::Random() {
  std::vector<CharacterAttributes*> offers;
  // With no manager the draw still runs on an empty list, which clears the entries instead of
  // leaving old offers up.
  if (GameplayManager* manager = GameplayManager::Singleton())
    for (const auto& [name, offer] : manager->attributes())
      if (offer) offers.push_back(offer);
  Random(offers);
}

void UIRandomAttributes::Random(const std::vector<CharacterAttributes*>& offers) {
  std::vector<std::pair<CharacterAttributes*, int>> table;
  // Each offer is dereferenced here, so callers must leave out null pointers, as the overload
  // above does.
  for (CharacterAttributes* offer : offers) table.emplace_back(offer, offer->randomWeight);
  for (const auto& ref : randomAttributes) {
    UIRandomAttribute* entry = ref.Get();
    if (!entry) continue;
    // Built anew from what is left in the table: with weights 5, 3 and 2, once the 5 is taken the
    // next entry draws between 3 and 2 alone.
    const auto pick = WeightedRandomizer::From(table).TakeOne(world().random());
    // Taking each pick out of the table keeps one offer from filling two entries.
    if (pick) std::erase_if(table, [&](const auto& p) { return p.first == *pick; });
    entry->SetAttributes(pick.value_or(nullptr));
    entry->gameObject().SetActive(pick.has_value());
  }
}

}  // namespace game
