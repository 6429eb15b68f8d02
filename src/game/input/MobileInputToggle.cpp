/*
 * Holds a simulated button for as long as a toggle is on: switching on presses keyName, and it
 * stays pressed until switching off releases it.
 */
#include "game/input/MobileInputToggle.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "game/input/InputManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileInputToggle);

void MobileInputToggle::VisitFields(engine::FieldVisitor& v) {
  BaseMobileInputToggle::VisitFields(v);
  ARENA_FIELD(v, keyName);
}

void MobileInputToggle::OnToggle(bool on) {
  if (on)
    InputManager::SetButtonDown(keyName);
  else
    InputManager::SetButtonUp(keyName);
}

}  // namespace game
