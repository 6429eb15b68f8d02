/*
 * Turns a press of the sibling Button into one call on a match screen, chosen by the authored
 * action. Awake subscribes OnClick to the button; OnClick sends Spawn to the battle-royale screen
 * and the other actions to a UIGameplay.
 */
#include "game/ui/UIGameplayButton.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/ui/UIBRGameplay.h"
#include "game/ui/UIGameplay.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIGameplayButton);

void UIGameplayButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, action);
  ARENA_FIELD(v, uiGameplay);
}

void UIGameplayButton::Awake() {
  if (auto* button = GetComponent<engine::Button>())
    click_ = button->onClick.Subscribe([this] { OnClick(); });
}

void UIGameplayButton::OnClick() {
  // Spawn is settled before a UIGameplay is looked up, so the drop does not depend on one being
  // found.
  if (action == GameplayButtonAction::Spawn) {
    if (UIBRGameplay* br = UIBRGameplay::Singleton()) br->OnClickSpawn();
    return;
  }
  UIGameplay* screen = uiGameplay ? uiGameplay.Get() : world().FindObjectOfType<UIGameplay>(true);
  if (!screen) return;
  switch (action) {
    case GameplayButtonAction::Respawn:
      screen->Respawn();
      break;
    case GameplayButtonAction::WatchAdsRespawn:
      screen->WatchAdsRespawn();
      break;
    case GameplayButtonAction::ExitGame:
      screen->ExitGame();
      break;
    // Already handled above; listed so that the switch names every action.
    case GameplayButtonAction::Spawn:
      break;
  }
}

}  // namespace game
