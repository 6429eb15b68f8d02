/*
 * Turns a bot's authored catalogue positions into concrete picks of head, character and weapons.
 * Each pick goes through Choose, which keeps a valid position and draws a random one otherwise.
 * Draws are not stored, so repeated calls may give different results for the same bot.
 */
#include "game/data/BotData.h"

#include <algorithm>
#include <map>

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "game/data/GameInstance.h"

namespace game {

namespace {
// The position itself when in range, otherwise one drawn uniformly from the runtime's source.
int Choose(int index, size_t count) {
  // With 5 entries, index 2 stays 2, while -1 and 5 lead to a draw. Callers rule out an empty
  // catalogue first, since even the fallback 0 needs an entry.
  if (index >= 0 && index < static_cast<int>(count)) return index;
  engine::World* w = engine::World::Current();
  return w ? w->random().Range(0, static_cast<int>(count)) : 0;
}

template <typename T>
int SelectHashId(const ItemIndex<T>& all, int index) {
  // An empty catalogue gives 0 in place of a hash id.
  if (all.size() == 0) return 0;
  return all.entries()[static_cast<size_t>(Choose(index, all.size()))].first;
}
}  // namespace

void BotData::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, name);
  ARENA_FIELD(v, headDataIndex);
  ARENA_FIELD(v, characterDataIndex);
  ARENA_FIELD(v, weaponDataIndexes);
}

int BotData::GetSelectHead() const {
  return SelectHashId(GameInstance::Heads(), headDataIndex);
}

int BotData::GetSelectCharacter() const {
  return SelectHashId(GameInstance::Characters(), characterDataIndex);
}

WeaponData* BotData::GetSelectWeapon(int index) const {
  const auto& all = GameInstance::Weapons();
  if (all.size() == 0) return nullptr;
  return all.entries()[static_cast<size_t>(Choose(index, all.size()))].second;
}

std::vector<int> BotData::GetSelectWeapons() const {
  // Equip position -> hash id, in the order positions were first added.
  std::vector<std::pair<int, int>> byPosition;
  for (int entry : weaponDataIndexes) {
    WeaponData* weapon = GetSelectWeapon(entry);
    if (!weapon) continue;
    auto it = std::find_if(byPosition.begin(), byPosition.end(),
                           [&](const auto& p) { return p.first == weapon->equipPosition; });
    // A later weapon replaces an earlier one at the same equip position but keeps its place in the
    // list: A at 0, B at 1, then C at 0 yields C, B.
    if (it != byPosition.end())
      it->second = weapon->GetHashId();
    else
      byPosition.emplace_back(weapon->equipPosition, weapon->GetHashId());
  }
  std::vector<int> ids;
  for (auto& p : byPosition) ids.push_back(p.second);
  return ids;
}

}  // namespace game
