/*
 * Turns a click on the Button beside it into one call on the main menu, chosen by the authored
 * action. Awake subscribes to the clicks and Start finds a menu if none was assigned; a click
 * without a menu does nothing.
 */
#include "game/ui/UIMainMenuButton.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIMainMenuButton);

void UIMainMenuButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, action);
  ARENA_FIELD(v, uiMainMenu);
}

void UIMainMenuButton::Awake() {
  if (auto* b = GetComponent<engine::Button>()) click_ = b->onClick.Subscribe([this] { OnClick(); });
}

void UIMainMenuButton::Start() {
  // A menu assigned in the scene is kept; the search only fills an empty reference.
  if (!uiMainMenu) uiMainMenu = world().FindObjectOfType<UIMainMenu>();
}

void UIMainMenuButton::OnClick() {
  UIMainMenu* menu = uiMainMenu.Get();
  if (!menu) return;
  switch (action) {
    case MainMenuAction::BackCharacter:
      menu->OnClickBackCharacter();
      // Each step saves at once, because UpdateAvailableItems resets the menu's selection from the
      // saved position and would undo an unsaved step.
      menu->OnClickSaveData();
      break;
    case MainMenuAction::NextCharacter:
      menu->OnClickNextCharacter();
      menu->OnClickSaveData();
      break;
    case MainMenuAction::BackHead:
      menu->OnClickBackHead();
      menu->OnClickSaveData();
      break;
    case MainMenuAction::NextHead:
      menu->OnClickNextHead();
      menu->OnClickSaveData();
      break;
    case MainMenuAction::SaveData:
      menu->OnClickSaveData();
      break;
    case MainMenuAction::LoadData:
      menu->OnClickLoadData();
      break;
    case MainMenuAction::UpdateAvailableItems:
      menu->UpdateAvailableItems();
      break;
    case MainMenuAction::PreviewIdle:
      // Only the state is stored; the menu's Update passes it to the animator.
      menu->previewState = PreviewState::Idle;
      break;
    case MainMenuAction::PreviewRun:
      menu->previewState = PreviewState::Run;
      break;
    case MainMenuAction::PreviewDead:
      menu->previewState = PreviewState::Dead;
      break;
  }
}

}  // namespace game
