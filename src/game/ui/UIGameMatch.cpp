/*
 * Copies the current rule's values into the match texts on each Update and shows or hides the
 * parts that belong to them. Everything is read afresh from the manager singleton, so no state is
 * kept between frames. Without a manager or a rule, Update returns early, and texts and objects
 * stay as they last were.
 */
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
  ARENA_FIELD(v, clockObjects);
  ARENA_FIELD(v, killLimitObjects);
  ARENA_FIELD(v, scoreLimitObjects);
  ARENA_FIELD(v, limitObjects);
}

namespace {

// SetActive is called only where the object's own flag differs, so running this each frame does
// nothing to objects already in the right state. Empty references are skipped.
void ShowAll(std::vector<engine::Ref<engine::GameObject>>& objects, bool shown) {
  for (auto& o : objects)
    if (engine::GameObject* object = o.Get(); object && object->activeSelf() != shown)
      object->SetActive(shown);
}

}  // namespace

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
  // Missing rule data counts as a match without teams.
  const bool teams = data && data->IsTeamGameplay();
  ShowAll(teamObjects, teams);
  // The clock shows while it runs: not in a rule without a match time, nor as an empty chip once over.
  ShowAll(clockObjects, rule->RemainsMatchTime() > 0);
  // A limit of 0 or less means it is not set. With a kill limit of 20 and a score limit of 0, the
  // kill parts and limitObjects show while the score parts stay hidden.
  const bool kills = rule->MatchKill() > 0, score = rule->MatchScore() > 0;
  ShowAll(killLimitObjects, kills);
  ShowAll(scoreLimitObjects, score);
  ShowAll(limitObjects, kills || score);
}

}  // namespace game
