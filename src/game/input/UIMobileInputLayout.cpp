/*
 * Connects the three buttons of a layout screen to their actions: saving and resetting go to the
 * config manager, going back loads a scene. The subscriptions last only while the component is
 * enabled.
 */
#include "game/input/UIMobileInputLayout.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/input/MobileInputConfigManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIMobileInputLayout);

void UIMobileInputLayout::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, manager);
  ARENA_FIELD(v, saveButton);
  ARENA_FIELD(v, resetButton);
  ARENA_FIELD(v, backButton);
  ARENA_FIELD_NAMING(v, backScene, Scene);
}

// Each button is optional. The callbacks capture this, and OnDisable drops them, so enabling the
// screen again does not make one click act twice.
void UIMobileInputLayout::OnEnable() {
  if (engine::Button* b = saveButton.Get()) save_ = b->onClick.Subscribe([this] { Save(); });
  if (engine::Button* b = resetButton.Get()) reset_ = b->onClick.Subscribe([this] { Reset(); });
  if (engine::Button* b = backButton.Get()) back_ = b->onClick.Subscribe([this] { Back(); });
}

void UIMobileInputLayout::OnDisable() {
  save_.Unsubscribe();
  reset_.Unsubscribe();
  back_.Unsubscribe();
}

void UIMobileInputLayout::Save() {
  // Without a manager the click does nothing.
  if (MobileInputConfigManager* m = manager.Get()) m->SaveConfig();
}

void UIMobileInputLayout::Reset() {
  if (MobileInputConfigManager* m = manager.Get()) m->ResetConfig();
}

// An empty scene name turns the button into a no-op, while a name the world does not know is
// logged and the player stays on this screen.
void UIMobileInputLayout::Back() {
  if (backScene.empty()) return;
  if (!world().HasScene(backScene)) {
    engine::Log::Error("[UIMobileInputLayout] no scene \"{}\" to go back to", backScene);
    return;
  }
  world().LoadScene(backScene);
}

}  // namespace game
