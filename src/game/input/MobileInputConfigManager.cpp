/*
 * Runs the layout screen over the controls below its own object. Enabling it clears the selection
 * and sets every child's edit mode; a touched control then calls SelectMobileInput, which points
 * both sliders at it. Saving, resetting and edit mode cover the child controls, while loading
 * covers the controls of the whole world.
 */
#include "game/input/MobileInputConfigManager.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Slider.h"
#include "game/input/MobileInputConfig.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileInputConfigManager);

void MobileInputConfigManager::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, uiRoot);
  ARENA_FIELD(v, scaleSlider);
  ARENA_FIELD(v, alphaSlider);
  ARENA_FIELD(v, turnOnEditModeOnEnable);
}

std::vector<MobileInputConfig*> MobileInputConfigManager::Configs() const {
  return gameObject().GetComponentsInChildren<MobileInputConfig>(true);
}

void MobileInputConfigManager::OnEnable() {
  DeselectMobileInput();
  SetEditMode(turnOnEditModeOnEnable);
}

void MobileInputConfigManager::SetEditMode(bool on) {
  for (MobileInputConfig* config : Configs()) config->isEditMode = on;
}

void MobileInputConfigManager::TurnOnEditMode() {
  SetEditMode(true);
}

void MobileInputConfigManager::TurnOffEditMode() {
  SetEditMode(false);
}

void MobileInputConfigManager::SelectMobileInput(MobileInputConfig* config) {
  if (!config) {
    DeselectMobileInput();
    return;
  }
  selected_ = config;
  if (engine::GameObject* root = uiRoot.Get()) root->SetActive(true);
  // The slider handlers hold this reference instead of the raw pointer, so moving a slider after
  // the control is destroyed does nothing.
  engine::Ref<MobileInputConfig> target = config;
  // The old handler goes before the range and value change, so nothing the slider reports
  // meanwhile can reach the control selected before.
  scaleListener_.Unsubscribe();
  if (engine::Slider* slider = scaleSlider.Get()) {
    slider->SetRange(config->minScale, config->maxScale);
    // Set silently and before subscribing: showing the current scale must not count as the player
    // changing it.
    slider->SetValueWithoutNotify(config->CurrentScale());
    scaleListener_ = slider->onValueChanged.Subscribe([target](float v) {
      if (MobileInputConfig* c = target.Get()) c->SetScale(v);
    });
  }
  alphaListener_.Unsubscribe();
  if (engine::Slider* slider = alphaSlider.Get()) {
    slider->SetRange(config->minAlpha, config->maxAlpha);
    slider->SetValueWithoutNotify(config->CurrentAlpha());
    alphaListener_ = slider->onValueChanged.Subscribe([target](float v) {
      if (MobileInputConfig* c = target.Get()) c->SetAlpha(v);
    });
  }
}

void MobileInputConfigManager::DeselectMobileInput() {
  selected_.Reset();
  if (engine::GameObject* root = uiRoot.Get()) root->SetActive(false);
}

void MobileInputConfigManager::SaveConfig() {
  for (MobileInputConfig* config : Configs()) {
    config->SavePosition();
    config->SaveScale();
    config->SaveAlpha();
  }
  // Reloading brings other controls with the same saveKey up to date. A child outside edit mode
  // was not saved, so it returns to its stored layout.
  LoadConfig();
}

void MobileInputConfigManager::LoadConfig() {
  for (MobileInputConfig* config : world().FindObjectsOfType<MobileInputConfig>(true)) {
    config->LoadPosition();
    config->LoadScale();
    config->LoadAlpha();
  }
}

void MobileInputConfigManager::ResetConfig() {
  for (MobileInputConfig* config : Configs()) {
    if (!config->isEditMode) continue;
    // Resets raise no load events and write nothing to the store; SaveConfig has to follow to keep
    // them.
    config->ResetPosition();
    config->ResetScale();
    config->ResetAlpha();
  }
}

}  // namespace game
