/*
 * Passes touches on an on-screen control to InputManager and fades the control to match. Start
 * takes the layout's opacity and then follows later loads, while pointer events and disabling
 * multiply it by the pressed or idle factor. buttonAlreadyDown_ ties a release to a press that was
 * really sent.
 */
#include "game/input/MobileInputButton.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "game/input/InputManager.h"
#include "game/input/MobileInputConfig.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileInputButton);

void MobileInputButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, keyName);
  ARENA_FIELD(v, alphaWhileIdling);
  ARENA_FIELD(v, alphaWhilePressing);
  ARENA_FIELD(v, alphaMultiplier);
}

void MobileInputButton::Start() {
  config_ = GetComponent<MobileInputConfig>();
  // The layout applied its stored opacity when it was enabled, before this button listened.
  if (MobileInputConfig* config = config_.Get()) alphaMultiplier = config->CurrentAlpha();
  auto* group = GetComponent<engine::CanvasGroup>();
  if (!group) {
    group = gameObject().AddComponent<engine::CanvasGroup>();
    group->alpha = alphaMultiplier * alphaWhileIdling;
  }
  group_ = group;
  // The handler only stores the new multiplier: LoadAlpha has already set the group's opacity, and
  // the product is applied at the next press, release or disable.
  if (MobileInputConfig* config = config_.Get())
    loadAlpha_ = config->onLoadAlpha.Subscribe([this](float alpha) { alphaMultiplier = alpha; });
}

void MobileInputButton::SetAlpha(float alpha) {
  if (engine::CanvasGroup* group = group_.Get()) group->alpha = alpha;
}

void MobileInputButton::OnPointerDown(engine::PointerEventData&) {
  if (const MobileInputConfig* config = config_.Get(); config && config->isEditMode) return;
  // With a loaded opacity of 0.8 and the default factor 0.75, the held button shows at 0.6.
  SetAlpha(alphaMultiplier * alphaWhilePressing);
  InputManager::SetButtonDown(keyName);
  buttonAlreadyDown_ = true;
}

void MobileInputButton::OnPointerUp(engine::PointerEventData&) {
  if (!buttonAlreadyDown_) return;  // pressed while its layout was being edited
  SetAlpha(alphaMultiplier * alphaWhileIdling);
  InputManager::SetButtonUp(keyName);
  buttonAlreadyDown_ = false;
}

void MobileInputButton::OnDisable() {
  if (buttonAlreadyDown_) InputManager::SetButtonUp(keyName);
  SetAlpha(alphaMultiplier * alphaWhileIdling);
}

void MobileInputButton::OnDestroy() {
  // The handler captures this, so it must not outlive the component.
  loadAlpha_.Unsubscribe();
}

}  // namespace game
