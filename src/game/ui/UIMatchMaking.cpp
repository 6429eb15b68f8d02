/*
 * Turns the chosen preset into a filter table and hands it to SimpleNetworkManager, which does the
 * searching. The drop-down writes selectedFilter, and starting a search reads it through
 * GetFilters, which also adjusts the manager's scene and capacity. Update polls the manager each
 * frame for the elapsed time and for which objects to show, so the screen keeps no searching state
 * of its own.
 */
#include "game/ui/UIMatchMaking.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "game/data/GameRuleData.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UITextFormat.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIMatchMaking);

void FilterKeyValue::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, key);
  ARENA_FIELD(v, value);
}

void FilterSetting::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, title);
  ARENA_FIELD(v, description);
  ARENA_FIELD(v, onlineScene);
  ARENA_FIELD(v, gameplayRule);
  ARENA_FIELD(v, customFilters);
  ARENA_FIELD(v, maxConnections);
}

void UIMatchMaking::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, filters);
  ARENA_FIELD(v, formatMatchMakingCount);
  ARENA_FIELD(v, textMatchMakingCount);
  ARENA_FIELD(v, showingObjectsWhileMatchMaking);
  ARENA_FIELD(v, hiddingObjectsWhileMatchMaking);
  ARENA_FIELD(v, filterOptionDropdown);
  ARENA_FIELD(v, selectedFilter);
}

void UIMatchMaking::Awake() {
  UIBase::Awake();
  // Filled at creation rather than at the first frame: the screen starts hidden.
  engine::Dropdown* dropdown = filterOptionDropdown.Get();
  if (!dropdown) return;
  dropdown->ClearOptions();
  std::vector<std::string> titles;
  // Titles are added in the order of filters, so the drop-down's index can be used directly as
  // selectedFilter.
  for (const FilterSetting& f : filters) titles.push_back(f.title);
  dropdown->AddOptions(titles);
  dropdown->SetValueWithoutNotify(selectedFilter);
  dropdownChange_ = dropdown->onValueChanged.Subscribe([this](int index) { selectedFilter = index; });
}

void UIMatchMaking::Update() {
  uitext::Set(textMatchMakingCount.Get(), GetTimeText());
  auto* manager = world().Instance<SimpleNetworkManager>();
  // Without a manager this counts as not searching. The loops below call SetActive only on objects
  // whose own state differs, not on every frame.
  const bool matching = manager && manager->isMatchMaking;
  for (auto& o : showingObjectsWhileMatchMaking)
    if (o && o->activeSelf() != matching) o->SetActive(matching);
  for (auto& o : hiddingObjectsWhileMatchMaking)
    if (o && o->activeSelf() == matching) o->SetActive(!matching);
}

std::string UIMatchMaking::FormatTime(double seconds) {
  const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
  char buffer[8];
  // 3725 seconds is 62 minutes and 5 seconds; the minutes wrap to 2, giving "02:05". Both parts
  // stay within 0 to 59, so the text fits the buffer, and negative times read "00:00".
  std::snprintf(buffer, sizeof buffer, "%02ld:%02ld", (whole / 60) % 60, whole % 60);
  return buffer;
}

std::string UIMatchMaking::GetTimeText() const {
  auto* manager = world().Instance<SimpleNetworkManager>();
  // Unscaled time keeps the count running at real speed when the game's time scale changes.
  const double since = manager ? world().time().unscaledTime() - manager->startMatchMakingTime : 0;
  return uitext::Format(formatMatchMakingCount, FormatTime(since));
}

engine::NetTable UIMatchMaking::GetFilters() {
  engine::NetTable table;
  // An index outside the presets, as with an empty list, gives an empty table and leaves the
  // manager untouched.
  if (selectedFilter < 0 || selectedFilter >= static_cast<int>(filters.size())) return table;
  const FilterSetting& setting = filters[static_cast<size_t>(selectedFilter)];
  auto* manager = world().Instance<SimpleNetworkManager>();
  if (!setting.onlineScene.sceneName.empty()) {
    if (manager) manager->onlineScene.sceneName = setting.onlineScene.sceneName;
    table[SimpleNetworkManager::CUSTOM_ROOM_SCENE_NAME] = engine::NetValue(setting.onlineScene.sceneName);
  }
  if (GameRuleData* rule = setting.gameplayRule.Get()) {
    // The rule is added by name only if it is among the registered game rules.
    if (BaseNetworkGameInstance::GameRules().count(rule->name()))
      table[BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE] = engine::NetValue(rule->name());
  }
  // Written last, so a custom entry with the same key as the scene or rule replaces it. Entries
  // with an empty key are skipped.
  for (const FilterKeyValue& custom : setting.customFilters)
    if (!custom.key.empty()) table[custom.key] = engine::NetValue(custom.value);
  if (setting.maxConnections != 0 && manager) manager->maxConnections = setting.maxConnections;
  return table;
}

void UIMatchMaking::OnClickStartMatchMaking() {
  auto* manager = world().Instance<SimpleNetworkManager>();
  if (!manager) return;
  // Must come before StartMatchMaking, since building the table also sets the manager's scene and
  // capacity for the search.
  const engine::NetTable filtersTable = GetFilters();
  manager->StartMatchMaking(filtersTable);
}

void UIMatchMaking::OnClickStopMatchMaking() {
  if (auto* manager = world().Instance<SimpleNetworkManager>()) manager->StopMatchMaking();
}

}  // namespace game
