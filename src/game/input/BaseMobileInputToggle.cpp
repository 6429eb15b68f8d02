/*
 * Flips a stored on/off state at each press and shows it through a CanvasGroup's alpha. Start must
 * run first, since it finds the config and the group that the press handler uses.
 */
#include "game/input/BaseMobileInputToggle.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "game/input/MobileInputConfig.h"

namespace game {

void BaseMobileInputToggle::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, alphaWhileOff);
  ARENA_FIELD(v, alphaWhileOn);
  ARENA_FIELD(v, isOn);
  ARENA_FIELD(v, alphaMultiplier);
}

void BaseMobileInputToggle::Start() {
  config_ = GetComponent<MobileInputConfig>();
  // The layout applied its stored opacity when it was enabled, before this toggle listened.
  if (MobileInputConfig* config = config_.Get()) alphaMultiplier = config->CurrentAlpha();
  // A group already on the object keeps its alpha until the first press. Only a group added here
  // starts at StateAlpha: off with a multiplier of 0.8 gives 0.8 * 0.75 = 0.6.
  auto* group = GetComponent<engine::CanvasGroup>();
  if (!group) {
    group = gameObject().AddComponent<engine::CanvasGroup>();
    group->alpha = StateAlpha();
  }
  group_ = group;
  if (MobileInputConfig* config = config_.Get())
    loadAlpha_ = config->onLoadAlpha.Subscribe([this](float alpha) { alphaMultiplier = alpha; });
}

void BaseMobileInputToggle::OnDestroy() {
  loadAlpha_.Unsubscribe();
}

// The state is stored first, so OnToggle and the listeners read the new value from IsOn. Opacity
// is left to the caller.
void BaseMobileInputToggle::SetIsOn(bool value) {
  isOn = value;
  OnToggle(value);
  onToggle.Raise(value);
}

void BaseMobileInputToggle::OnPointerDown(engine::PointerEventData&) {
  if (const MobileInputConfig* config = config_.Get(); config && config->isEditMode) return;
  SetIsOn(!isOn);
  if (engine::CanvasGroup* group = group_.Get()) group->alpha = StateAlpha();
}

void BaseMobileInputToggle::OnPointerUp(engine::PointerEventData&) {}

}  // namespace game
