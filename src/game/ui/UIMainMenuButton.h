#pragma once
// A menu button that calls one of the main menu's operations when clicked (the Button on its object
// delivers the clicks; the menu is found in the scene when the button starts).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/ui/UIMainMenu.h"

namespace game {

ARENA_ENUM(MainMenuAction, BackCharacter, NextCharacter, BackHead, NextHead, SaveData, LoadData,
           UpdateAvailableItems, PreviewIdle, PreviewRun, PreviewDead)

class UIMainMenuButton : public engine::Component {
 public:
  MainMenuAction action = MainMenuAction::NextCharacter;
  engine::Ref<UIMainMenu> uiMainMenu;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnClick();

 private:
  engine::Subscription click_;
};

}  // namespace game
