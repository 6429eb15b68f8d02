/*
 * Shows the state of a battle-royale match on the HUD by polling. Each Update takes one status
 * snapshot from the zone controller and derives the countdown, gauge, player counts, zone line and
 * drop controls from it, so they agree within a frame. The zone is found through a cached
 * reference, while the local character's extension is searched for anew at each use. Widgets that
 * are not assigned are skipped.
 */
#include "game/ui/UIBRGameplay.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/match/IBattleRoyaleCharacter.h"
#include "game/match/IBattleRoyaleZone.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/ui/HudText.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIBRGameplay);

namespace {

void SetActive(engine::Ref<engine::GameObject>& ref, bool active) {
  if (engine::GameObject* o = ref.Get()) o->SetActive(active);
}

}  // namespace

UIBRGameplay* UIBRGameplay::Singleton() {
  return engine::Instance<UIBRGameplay>();
}

void UIBRGameplay::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiSpawn);
  ARENA_FIELD(v, uiCanSpawn);
  ARENA_FIELD(v, uiRankResult);
  ARENA_FIELD(v, textRank);
  ARENA_FIELD(v, textGameState);
  ARENA_FIELD(v, uiGameState);
  ARENA_FIELD(v, textAlivePlayers);
  ARENA_FIELD(v, textCurrentTimeCount);
  ARENA_FIELD(v, currentTimeCountGage);
  ARENA_FIELD(v, gameStateWarnVisibleDuration);
}

void UIBRGameplay::Awake() {
  if (!engine::ClaimSingleInstance(this)) return;
  claimed_ = true;
  // Runs only for the instance that won the claim; the panel then stays hidden until
  // ShowRankResult.
  SetActive(uiRankResult, false);
}

void UIBRGameplay::OnDestroy() {
  // Only the claiming instance may give the slot back, or a destroyed duplicate would touch
  // another's registration.
  if (claimed_) world().ReleaseInstance(typeid(UIBRGameplay), this);
}

IBattleRoyaleZone* UIBRGameplay::Zone() {
  return IBattleRoyaleZone::Find(world(), zone_);
}

IBattleRoyaleCharacter* UIBRGameplay::LocalExtension() {
  BaseNetworkGameCharacter* character = BaseNetworkGameCharacter::Local();
  if (!character) return nullptr;
  // The interface is not a Component type, so each component is cross-cast and the first that
  // implements it wins.
  for (const auto& component : character->gameObject().components())
    if (auto* extension = dynamic_cast<IBattleRoyaleCharacter*>(component.get())) return extension;
  return nullptr;
}

void UIBRGameplay::Update() {
  const IBattleRoyaleZone* zone = Zone();
  if (!zone) return;
  const BRZoneStatus status = zone->ZoneStatus();
  const float c = status.currentCountdown;
  const float d = status.currentDuration;
  const std::string time = HudText::Countdown(c);
  if (engine::Text* t = textCurrentTimeCount.Get()) t->text = time;
  // The gauge fills as time runs out: with a duration of 30 and 12 seconds left it is (30 - 12) /
  // 30 = 0.6. A phase without a duration shows it full, which also avoids dividing by zero.
  if (engine::Image* gauge = currentTimeCountGage.Get()) gauge->fillAmount = d > 0 ? (d - c) / d : 1.f;
  if (engine::Text* t = textAlivePlayers.Get())
    t->text =
        HudText::Grouped(status.countAliveCharacters) + "/" + HudText::Grouped(status.countAllCharacters);

  // The warnings about the zone stay up only for the first seconds of their phase.
  const bool warn = d - c < gameStateWarnVisibleDuration;
  bool stateShown = false;
  std::string stateText;
  switch (status.currentState) {
    case BRState::WaitingForPlayers:
      stateShown = true;
      stateText = "Waiting for players...\n" + time;
      break;
    case BRState::WaitingForFirstCircle:
      stateShown = true;
      stateText = "Safe zone will appear in\n" + time;
      break;
    case BRState::ShrinkDelaying:
      // With a 30-second phase and the default 3 seconds of warning, the line shows while the
      // countdown is above 27.
      stateShown = warn;
      stateText = "Safe zone shrinking in\n" + time;
      break;
    case BRState::Shrinking:
      stateShown = warn;
      stateText = "Safe zone is shrinking";
      break;
    // The last circle has no line: the text is emptied and its object hidden.
    case BRState::LastCircle:
      break;
  }
  if (engine::Text* t = textGameState.Get()) {
    t->text = stateText;
    // With a backing object assigned, that object is switched instead, and the text's own active
    // flag is left alone.
    if (!uiGameState) t->gameObject().SetActive(stateShown);
  }
  SetActive(uiGameState, stateShown);

  const IBattleRoyaleCharacter* extension = LocalExtension();
  // A player whose character does not exist yet counts as aboard, just like one that has not
  // spawned.
  const bool aboard = !extension || !extension->IsSpawned();
  // The two controls differ in their condition: uiSpawn appears in any phase after waiting for
  // players, uiCanSpawn only while the spawner is over the spawnable area.
  SetActive(uiSpawn, status.currentState != BRState::WaitingForPlayers && aboard);
  SetActive(uiCanSpawn, status.spawnerInsideSpawnableArea && aboard);
}

void UIBRGameplay::OnClickSpawn() {
  // This only sends the request; the controls disappear once a later Update sees IsSpawned.
  if (IBattleRoyaleCharacter* extension = LocalExtension()) extension->CmdCharacterSpawn();
}

void UIBRGameplay::ShowRankResult(int32_t rank) {
  IBattleRoyaleZone* zone = Zone();
  if (!zone) return;
  if (engine::Text* t = textRank.Get())
    t->text = HudText::Grouped(rank) + "/" + HudText::Grouped(zone->ZoneStatus().countAllCharacters);
  // The panel opens even when no rank text is assigned.
  SetActive(uiRankResult, true);
}

}  // namespace game
