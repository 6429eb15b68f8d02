#include "game/ui/UIGameMatch.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/data/GameRuleData.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/ui/HudText.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIGameMatch);

void UIGameMatch::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textMatchCountDown);
  ARENA_FIELD(v, textMatchScore);
  ARENA_FIELD(v, textMatchKill);
  ARENA_FIELD(v, textTeamScoreA);
  ARENA_FIELD(v, textTeamKillA);
  ARENA_FIELD(v, textTeamScoreB);
  ARENA_FIELD(v, textTeamKillB);
  ARENA_FIELD(v, teamObjects);
}

void UIGameMatch::Update() {
  BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
  BaseNetworkGameRule* rule = manager ? manager->gameRule() : nullptr;
  if (!rule) return;
  const auto put = [](engine::Ref<engine::Text>& ref, const std::string& text) {
    if (engine::Text* t = ref.Get()) t->text = text;
  };
  put(textMatchCountDown, HudText::MatchClock(rule->RemainsMatchTime()));
  put(textMatchScore, HudText::Grouped(rule->MatchScore()));
  put(textMatchKill, HudText::Grouped(rule->MatchKill()));
  put(textTeamScoreA, HudText::Grouped(rule->TeamScoreA()));
  put(textTeamKillA, HudText::Grouped(rule->TeamKillA()));
  put(textTeamScoreB, HudText::Grouped(rule->TeamScoreB()));
  put(textTeamKillB, HudText::Grouped(rule->TeamKillB()));
  const GameRuleData* data = manager->GetGameRule();
  const bool teams = data && data->IsTeamGameplay();
  for (auto& o : teamObjects)
    if (engine::GameObject* object = o.Get()) object->SetActive(teams);
}

}  // namespace game
