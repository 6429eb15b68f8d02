/*
 * Drives one input axis from an on/off switch: the moment of switching writes the matching value
 * once, and after that Update repeats only the on value, so an axis switched off is left to other
 * writers.
 */
#include "game/input/MobileInputToggleAxis.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "game/input/InputManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileInputToggleAxis);

void MobileInputToggleAxis::VisitFields(engine::FieldVisitor& v) {
  BaseMobileInputToggle::VisitFields(v);
  ARENA_FIELD(v, axisName);
  ARENA_FIELD(v, axisValueWhenOff);
  ARENA_FIELD(v, axisValueWhileOn);
}

void MobileInputToggleAxis::OnToggle(bool on) {
  InputManager::SetAxis(axisName, on ? axisValueWhileOn : axisValueWhenOff);
}

void MobileInputToggleAxis::Update() {
  if (isOn) InputManager::SetAxis(axisName, axisValueWhileOn);
}

}  // namespace game
